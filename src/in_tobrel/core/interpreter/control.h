// Changes of state and exceptions, which ARM and THUMB instructions share.
#pragma once

#include "in_tobrel/core/armcpu.h"

namespace kazo::nds {

// Bit 0 of the target chooses the state.
inline void branchExchange(armcpu_state& state, u32 target) {
    state.SetThumbState(bit<0>(target));
    state.BranchAligned(target);
}

inline void enterBreakpoint(armcpu_state& state) {
    armcpu_enterException(state, Mode::Abort, Vector::PrefetchAbort, state.instructionAddr + 4);
}

// Debug builds print their messages with this one.
inline constexpr u32 debugPrintSwi = 0xFC;
inline constexpr u32 swiEntryCycles = 3;

// The BIOS serves the call unless the guest has vectors of its own. Returns the cycles.
inline u32 softwareInterrupt(armcpu_state& state, u32 number) {
    if (number == debugPrintSwi)
        return 0;
    if (state.swiTable && state.UsesBiosVectors())
        return swiEntryCycles + (*state.swiTable)[number % state.swiTable->size()]();
    armcpu_enterException(state, Mode::Supervisor, Vector::Swi, state.nextInstructionAddr);
    return swiEntryCycles;
}

template <Cpu cpu>
u32 OP_UNDEFINED(u32) {
    armcpu_exception(armcpu(cpu));
    return 1;
}

} // namespace kazo::nds
