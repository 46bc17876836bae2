/*
 * Keeps the registers of both processors and carries them through mode changes, exceptions and
 * resets. A mode change stores the live R13, R14 and SPSR in the bank of the mode being left, then
 * loads those of the new one. Exception entry and return are built on that, and finish with a
 * branch that the next prefetch follows.
 */
#include "in_tobrel/core/armcpu.h"

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/system.h"

#include <algorithm>

namespace kazo::nds {
namespace {

void prefetch(armcpu_state& state) {
    state.cpuNumber == ARM9 ? armcpu_prefetch<ARM9>() : armcpu_prefetch<ARM7>();
}

// Its own inverse, so the same exchange of R8 to R12 serves both on entering FIQ mode and on
// leaving it.
void swapHighRegisters(armcpu_state& state) {
    std::swap_ranges(state.otherHighRegisters.begin(), state.otherHighRegisters.end(), state.R.begin() + 8);
}

bool saveBank(armcpu_state& state, Mode mode) {
    RegisterBank* bank = state.BankOf(mode);
    if (!bank)
        return false;
    *bank = {state.R[SP], state.R[LR], hasSpsr(mode) ? state.SPSR : 0};
    if (mode == Mode::Fiq)
        swapHighRegisters(state);
    return true;
}

void loadBank(armcpu_state& state, Mode mode) {
    const RegisterBank* bank = state.BankOf(mode);
    if (!bank)
        return;
    state.R[SP] = bank->R13;
    state.R[LR] = bank->R14;
    if (hasSpsr(mode))
        state.SPSR = bank->SPSR;
    if (mode == Mode::Fiq)
        swapHighRegisters(state);
}

} // namespace

armcpu_state armcpu_arm9;
armcpu_state armcpu_arm7;

RegisterBank* armcpu_state::BankOf(Mode mode) {
    switch (mode) {
    case Mode::User:
    case Mode::System: return &banks[0];
    case Mode::Supervisor: return &banks[1];
    case Mode::Abort: return &banks[2];
    case Mode::Undefined: return &banks[3];
    case Mode::Irq: return &banks[4];
    case Mode::Fiq: return &banks[5];
    default: return nullptr;
    }
}

void armcpu_init(armcpu_state& state, Cpu cpuNumber) {
    state.cpuNumber = cpuNumber;
    armcpu_reset(state, 0);
}

void armcpu_reset(armcpu_state& state, u32 startAddress) {
    armcpu_state fresh{};
    fresh.cpuNumber = state.cpuNumber;
    fresh.swiTable = state.swiTable;
    fresh.vectorBase = biosVectorBase(state.cpuNumber);
    fresh.CPSR = fresh.SPSR = static_cast<u32>(Mode::System);
    fresh.nextInstructionAddr = startAddress;
    // Whatever was not carried over above is now zero, the banks and the halt flags included.
    state = fresh;
    // Comes last because it reads the new CPSR and address: a start at 0x100 leaves R15 at 0x108.
    prefetch(state);
}

Mode switchMode(armcpu_state& state, Mode mode) {
    const Mode previous = state.CurrentMode();
    if (!saveBank(state, previous))
        nds_report("switchMode: WRONG mode %02X", static_cast<u32>(mode));
    loadBank(state, mode);
    state.CPSR = (state.CPSR & ~psr::modeBits) | (static_cast<u32>(mode) & psr::modeBits);
    nds_reschedule();
    return previous;
}

void armcpu_cpsrChanged() {
    nds_reschedule();
}

void armcpu_enterException(armcpu_state& state, Mode mode, Vector vector, u32 returnAddress) {
    const u32 interrupted = state.CPSR;
    switchMode(state, mode);
    // R14 and the SPSR are written after the switch, which would otherwise overwrite them from the
    // new mode's bank.
    state.R[LR] = returnAddress;
    state.SPSR = interrupted;
    state.CPSR = (state.CPSR & ~psr::T) | psr::I;
    armcpu_cpsrChanged();
    state.Branch(state.vectorBase + static_cast<u32>(vector));
}

void armcpu_returnFromException(armcpu_state& state) {
    // Read before the switch, which may replace the SPSR with that of the mode returned to.
    const u32 interrupted = state.SPSR;
    switchMode(state, psr::modeOf(interrupted));
    state.CPSR = interrupted;
    armcpu_cpsrChanged();
    // The alignment depends on the T bit just restored: 0x02000003 becomes 0x02000002 in THUMB
    // state and 0x02000000 in ARM state.
    state.BranchAligned(state.R[PC]);
}

u32 armcpu_exception(armcpu_state& state) {
    if (state.UsesBiosVectors()) {
        nds_executing = false;
    } else {
        armcpu_enterException(state, Mode::Undefined, Vector::Undefined, state.nextInstructionAddr);
        nds_report("armcpu_exception!");
    }
    return 4;
}

void armcpu_irqException(armcpu_state& state) {
    // In either state, so that SUBS PC, LR, #4 returns.
    armcpu_enterException(state, Mode::Irq, Vector::Irq, state.instructionAddr + 4);
    state.halted = false;
    // Replaces the opcode already fetched for the interrupted instruction with the one at the
    // vector.
    prefetch(state);
}

void armcpu_waitIRQ(armcpu_state& state) {
    state.halted = true;
    state.wakeOnIrq = true;
}

} // namespace kazo::nds
