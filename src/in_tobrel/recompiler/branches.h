// The ways out of a block that several emitters share. Whichever is taken, `instructionAddr` ends up aligned for the
// state that the processor is then in.
#pragma once

#include "in_tobrel/recompiler/code_generator.h"

namespace kazo::nds {

// Goes on at `target`, which is overwritten. With `exchange` its bit 0 chooses the state.
void jit_emitBranchExchange(const x86::Gp& target, bool exchange);

// Sets T if bit 0 of `target` is set. ARM code has no need to clear it.
void jit_emitEnterThumbIfOdd(const x86::Gp& target);

// CPSR takes the SPSR, and `nextInstructionAddr` takes R15.
void jit_emitReturnFromException();

// Goes on at `nextInstructionAddr`.
void jit_emitGoToNext();

} // namespace kazo::nds
