// What the block compiler must know of an instruction before it is emitted. The answers come from tables that are
// made from the interpreter's decoders, and hold for the instruction set of the block being compiled.
#pragma once

#include "common/types.h"

namespace kazo::nds {

using Emitter = bool (*)(u32 opcode);

// Null if the instruction is left to the interpreter.
Emitter jit_instrEmitter(u32 opcode);

// The constant cycles; 0 if they are counted at run time.
u32 jit_instrCycles(u32 opcode);

bool jit_instrEndsBlock(u32 opcode);

// Whether the emitter stores `instructionAddr`. The others that branch leave their target in `nextInstructionAddr`.
bool jit_instrHandlesPc(u32 opcode);

bool jit_instrReadsPc(u32 opcode);

} // namespace kazo::nds
