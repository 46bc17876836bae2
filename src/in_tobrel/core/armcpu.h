// The registers of a processor, their banks, instruction fetch and the entries into exceptions. The pipeline shows
// only in the value of R15; the DS has no FIQ source, and nothing aborts.
#pragma once

#include "in_tobrel/core/isa/operations.h"
#include "in_tobrel/core/isa/psr.h"
#include "in_tobrel/core/mmu.h"

#include <array>

namespace kazo::nds {

// A BIOS call, done natively on its processor's registers. Returns its cycles.
using BiosFunction = u32 (*)();
using SwiTable = std::array<BiosFunction, 32>;

inline constexpr u32 highVectors = 0xFFFF0000;

constexpr u32 biosVectorBase(Cpu cpu) {
    return cpu == ARM9 ? highVectors : 0;
}

// Offsets from `vectorBase`.
enum class Vector : u32 { Undefined = 0x04, Swi = 0x08, PrefetchAbort = 0x0C, Irq = 0x18 };

// What a mode keeps for itself while another is in force. User and System mode share a bank, without an SPSR.
struct RegisterBank {
    u32 R13;
    u32 R14;
    u32 SPSR;

    bool operator==(const RegisterBank&) const = default;
};

struct armcpu_state {
    Cpu cpuNumber;
    // The opcode about to execute, and its address.
    u32 instruction;
    u32 instructionAddr;
    // Where the next fetch reads. An instruction branches by writing this; R15 alone changes nothing.
    u32 nextInstructionAddr;
    // R15 is two instructions ahead of `instructionAddr`.
    std::array<u32, 16> R;
    u32 CPSR;
    u32 SPSR;
    std::array<RegisterBank, 6> banks;
    // The R8-R12 that are not in use: FIQ mode's, or in FIQ mode everyone else's.
    std::array<u32, 5> otherHighRegisters;
    u32 vectorBase;
    bool halted;
    // An enabled interrupt request ends the halt, even one that IME or the I bit holds back.
    bool wakeOnIrq;
    bool intrWaitActive;
    const SwiTable* swiTable;

    bool InThumbState() const { return CPSR & psr::T; }
    Mode CurrentMode() const { return psr::modeOf(CPSR); }
    bool UsesBiosVectors() const { return vectorBase == biosVectorBase(cpuNumber); }

    // Null if `mode` is none of the seven.
    RegisterBank* BankOf(Mode mode);

    void Branch(u32 target) { R[PC] = nextInstructionAddr = target; }

    // Goes to `target`, aligned as the present state needs.
    void BranchAligned(u32 target) { Branch(target & (InThumbState() ? ~1u : ~3u)); }

    void SetThumbState(bool thumb) { CPSR = (CPSR & ~psr::T) | (thumb ? psr::T : 0); }
};

extern armcpu_state armcpu_arm9;
extern armcpu_state armcpu_arm7;

constexpr armcpu_state& armcpu(Cpu cpu) {
    return cpu == ARM9 ? armcpu_arm9 : armcpu_arm7;
}

// Moves on to the instruction at `nextInstructionAddr`. T is u32 in ARM state and u16 in THUMB state.
template <Cpu cpu, typename T>
inline void armcpu_prefetchAs() {
    armcpu_state& state = armcpu(cpu);
    constexpr u32 size = sizeof(T);
    const u32 address = state.nextInstructionAddr & ~(size - 1);
    state.instructionAddr = address;
    state.nextInstructionAddr = address + size;
    state.R[PC] = address + 2 * size;
    state.instruction = mmu_fetch<cpu, T>(address);
}

template <Cpu cpu>
inline void armcpu_prefetch() {
    if (armcpu(cpu).InThumbState())
        armcpu_prefetchAs<cpu, u16>();
    else
        armcpu_prefetchAs<cpu, u32>();
}

void armcpu_init(armcpu_state& state, Cpu cpuNumber);
// System mode and ARM state, with every register zero. Keeps `cpuNumber` and `swiTable`.
void armcpu_reset(armcpu_state& state, u32 startAddress);

// Exchanges the banked registers and sets the mode bits. Returns the mode that was left.
Mode switchMode(armcpu_state& state, Mode mode);

// To follow every write of a status register, which may have let an interrupt in.
void armcpu_cpsrChanged();

// Enters `mode` with the return address in R14, and branches to the vector.
void armcpu_enterException(armcpu_state& state, Mode mode, Vector vector, u32 returnAddress);

// The way back: CPSR takes the SPSR, and execution goes on at R15 in the state that it names.
void armcpu_returnFromException(armcpu_state& state);

// An undefined instruction. The BIOS has no handler for it, so the machine stops unless the guest has vectors of its
// own. Returns the cycles.
u32 armcpu_exception(armcpu_state& state);

// Taken between instructions: the one at `instructionAddr` has not run.
void armcpu_irqException(armcpu_state& state);

// Halts until an interrupt is requested.
void armcpu_waitIRQ(armcpu_state& state);

} // namespace kazo::nds
