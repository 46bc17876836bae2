// What keeps a guest from living in the compiler. Compiling an instruction costs as much as interpreting hundreds, so
// code that is rewritten again and again is left to the interpreter, and new code is compiled only at a bounded rate.
// Both limits count the guest's work and not the host's time, so a track always sounds the same.
#pragma once

#include "common/types.h"

namespace kazo::nds {

// Whether the blocks that start in this 16-byte line have been compiled too often to try again.
bool jit_lineIsWornOut(u32 address);

// Whether a block may be compiled now. If not, the caller interprets one instruction, which earns a little credit.
bool jit_mayCompile();

void jit_countCompilation(u32 address, u32 instructionCount);

void jit_resetLimits();

} // namespace kazo::nds
