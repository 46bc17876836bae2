// The ARM instructions that access memory. Only LDR and LDM branch by loading R15; a write-back never does.
#pragma once

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/arm_arithmetic.h"
#include "in_tobrel/core/interpreter/transfers.h"

namespace kazo::nds::arm {

struct Addresses {
    u32 accessed;
    // The base with its offset applied.
    u32 moved;
};

template <Form form>
[[gnu::always_inline]] inline Addresses addressesOf(const armcpu_state& state, u32 opcode) {
    const u32 base = state.R[rn(opcode)];
    const u32 offset = form.shifter == Shifter::Immediate ? immediateOffset(form, opcode)
                                                          : shifterOperand<form.shifter>(state, opcode).value;
    const u32 moved = form.up ? base + offset : base - offset;
    return {form.before ? moved : base, moved};
}

// Words, halfwords and bytes. When the base is also the register transferred, a load wins over the write-back, and a
// store stores the base as it was before the instruction, whether the base moves before the access or after it.
template <Cpu cpu, Form form>
u32 OP_SINGLE_TRANSFER(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    constexpr bool writesBackLast = !isLoad(form.transfer);
    const Addresses addresses = addressesOf<form>(state, opcode);
    if (form.writeBack && !writesBackLast)
        state.R[rn(opcode)] = addresses.moved;
    const u32 cycles = transferRegister<cpu, form.transfer>(rd(opcode), addresses.accessed);
    if (form.writeBack && writesBackLast)
        state.R[rn(opcode)] = addresses.moved;

    if (form.transfer != Transfer::Ldr || rd(opcode) != PC) [[likely]]
        return cycles;
    branchToLoadedPc<cpu>();
    return mmu_instructionCycles<cpu>(5, mmu_accessTime<cpu, u32>(addresses.accessed));
}

// LDRD and STRD. An odd register starts no pair, and nothing is transferred.
template <Cpu cpu, Form form>
u32 OP_LDRD_STRD(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    constexpr u32 baseCycles = 3;
    const Addresses addresses = addressesOf<form>(state, opcode);
    const bool paired = rd(opcode) % 2 == 0;
    if (!form.before || (form.writeBack && form.load && paired))
        state.R[rn(opcode)] = addresses.moved;
    if (!paired)
        return baseCycles;

    const BlockResult pair = transferBlock<cpu, form.load, true, false>(addresses.accessed, 0b11u << rd(opcode));
    if (form.before && form.writeBack && !form.load)
        state.R[rn(opcode)] = addresses.moved;
    return mmu_instructionCycles<cpu>(baseCycles, pair.accessTime);
}

// SWP and SWPB.
template <Cpu cpu, Transfer load>
u32 OP_SWAP(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    using Unit = UnitOf<load>;
    const u32 address = state.R[rn(opcode)];
    const u32 old = loadValue<cpu, load>(address);
    mmu_fastWrite<cpu, Unit>(address, static_cast<Unit>(state.R[rm(opcode)]));
    state.R[rd(opcode)] = old;
    return mmu_instructionCycles<cpu>(4, 2 * mmu_accessTime<cpu, Unit>(address));
}

template <Cpu cpu>
u32 OP_LDREX(u32 opcode) {
    nds_report("LDREX");
    return transferRegister<cpu, Transfer::Ldr>(rd(opcode), armcpu(cpu).R[rn(opcode)]);
}

// There is no monitor, so the store always succeeds.
template <Cpu cpu>
u32 OP_STREX(u32 opcode) {
    nds_report("STREX");
    const u32 cycles = transferRegister<cpu, Transfer::Str>(rm(opcode), armcpu(cpu).R[rn(opcode)]);
    armcpu(cpu).R[rd(opcode)] = 0;
    return cycles;
}

constexpr bool listsBase(u32 opcode) {
    return bit(registerList(opcode), rn(opcode));
}

template <Cpu cpu, Form form>
inline BlockResult transferList(u32 base, u32 opcode) {
    return transferBlock<cpu, form.load, form.up, form.before>(base, registerList(opcode));
}

template <Cpu cpu, Form form>
u32 OP_STM(u32 opcode) {
    u32& base = armcpu(cpu).R[rn(opcode)];
    const BlockResult block = transferList<cpu, form>(base, opcode);
    if (form.writeBack)
        base = block.end;
    return mmu_instructionCycles<cpu>(1, block.accessTime);
}

template <Cpu cpu, Form form>
u32 OP_LDM(u32 opcode) {
    u32& base = armcpu(cpu).R[rn(opcode)];
    const BlockResult block = transferList<cpu, form>(base, opcode);
    const bool loadsPc = bit<PC>(opcode);
    if (loadsPc)
        branchToLoadedPc<cpu>();
    // A loaded base keeps its word only if it is the last of the list.
    if (form.writeBack && registerList(opcode) >> rn(opcode) != 1)
        base = block.end;
    constexpr bool refillCounts = form.up && (form.before || form.writeBack);
    return mmu_instructionCycles<cpu>(loadsPc && refillCounts ? 4 : 2, block.accessTime);
}

// Only the registers stored are the User bank's: the base, and its write-back, are the present mode's.
template <Cpu cpu, Form form>
u32 OP_STM_USER(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    if (state.CurrentMode() == Mode::User)
        return 2;
    const u32 base = state.R[rn(opcode)];
    const Mode mode = switchMode(state, Mode::System);
    const BlockResult block = transferList<cpu, form>(base, opcode);
    switchMode(state, mode);
    if (form.writeBack)
        state.R[rn(opcode)] = block.end;
    return mmu_instructionCycles<cpu>(1, block.accessTime);
}

// With R15 in the list this returns from an exception; without, it loads the User bank. Either way the base, and its
// write-back, are those of the mode that the instruction runs in.
template <Cpu cpu, Form form>
u32 OP_LDM_USER(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const bool returns = bit<PC>(opcode);
    const Mode mode = state.CurrentMode();
    if (!returns && !hasSpsr(mode)) {
        nds_report("ERROR1");
        return 1;
    }
    if (returns && form.writeBack && !form.up && listsBase(opcode))
        nds_report(form.before ? "error1_2" : "error1_1");

    const u32 base = state.R[rn(opcode)];
    if (!returns)
        switchMode(state, Mode::System);
    const BlockResult block = transferList<cpu, form>(base, opcode);
    if (!returns)
        switchMode(state, mode);
    if (form.writeBack && !listsBase(opcode))
        state.R[rn(opcode)] = block.end;
    if (returns)
        armcpu_returnFromException(state);
    return mmu_instructionCycles<cpu>(2, block.accessTime);
}

} // namespace kazo::nds::arm
