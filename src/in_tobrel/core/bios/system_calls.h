// The BIOS calls that wait, halt, or set a register of the system.
#pragma once

#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/io_registers.h"

#include <algorithm>

namespace kazo::nds {

inline u32 bios_nop() {
    return 3;
}

// A call that is not done yet has its SWI run again.
inline void bios_repeatCall(armcpu_state& state) {
    state.Branch(state.instructionAddr);
}

// R0 turns of a loop. A wait of more cycles than a call can return is served in parts.
template <Cpu cpu>
u32 bios_waitByLoop() {
    constexpr u32 maxCycles = 0xF0000000;
    armcpu_state& state = armcpu(cpu);
    const bool tcmEnabled = cp15_arm9.control & (cp15_state::dtcmEnableBit | cp15_state::itcmEnableBit);
    const u32 cyclesPerTurn = cpu == ARM7 ? 4 : tcmEnabled ? 2 : 8;
    const u32 turns = std::min(state.R[0], maxCycles / cyclesPerTurn);
    state.R[0] -= turns;
    if (state.R[0] != 0)
        bios_repeatCall(state);
    return turns * cyclesPerTurn;
}

template <Cpu cpu>
u32 bios_halt() {
    armcpu_waitIRQ(armcpu(cpu));
    return 1;
}

// Waits until the guest's interrupt handler has set one of the flags of R1 in the check word. With R0 = 1, flags that
// were set before the call do not count.
template <Cpu cpu>
u32 bios_intrWait() {
    armcpu_state& state = armcpu(cpu);
    const u32 checkWord = cpu == ARM9 ? (cp15_arm9.dtcmRegion & ~0xFFFu) + 0x3FF8 : 0x0380FFF8;
    mmu_fastWrite<cpu, u32>(Reg::IME, 1);
    const u32 flags = mmu_fastRead<cpu, u32>(checkWord);
    const u32 arrived = flags & state.R[1];
    const bool discard = !state.intrWaitActive && state.R[0] == 1;
    if (arrived != 0)
        mmu_fastWrite<cpu, u32>(checkWord, flags ^ arrived);

    state.intrWaitActive = discard || arrived == 0;
    if (state.intrWaitActive) {
        bios_repeatCall(state);
        armcpu_waitIRQ(state);
    }
    return 1;
}

template <Cpu cpu>
u32 bios_vblankIntrWait() {
    armcpu(cpu).R[0] = 1;
    armcpu(cpu).R[1] = 1;
    return bios_intrWait<cpu>();
}

inline u32 bios_sleep() {
    constexpr u8 sleep = 0xC0;
    mmu_write<ARM7, u8>(Reg::HALTCNT, sleep);
    return 1;
}

inline u32 bios_customHalt() {
    mmu_write<ARM7, u8>(Reg::HALTCNT, static_cast<u8>(armcpu_arm7.R[2]));
    return 1;
}

inline u32 bios_customPost() {
    mmu_write<ARM9, u8>(Reg::POSTFLG, static_cast<u8>(armcpu_arm9.R[0]));
    return 1;
}

// A bias that is on moves to the middle of the range, at R1 cycles a step.
inline u32 bios_soundBias() {
    constexpr u32 SOUNDBIAS = 0x04000504;
    const u32 old = mmu_read<ARM7, u32>(SOUNDBIAS);
    const u32 level = old != 0 ? 0x200 : 0;
    mmu_write<ARM7, u32>(SOUNDBIAS, level);
    return (std::max(old, level) - std::min(old, level)) * armcpu_arm7.R[1];
}

template <Cpu cpu>
u32 bios_isDebugger() {
    armcpu(cpu).R[0] = 0;
    return 1;
}

// Where the real BIOS has its routines for booting.
inline u32 bios_getBootProcs() {
    armcpu_arm7.R[0] = 0x0A2E;
    armcpu_arm7.R[1] = 0x2C3C;
    armcpu_arm7.R[3] = 0x05FF;
    return 1;
}

} // namespace kazo::nds
