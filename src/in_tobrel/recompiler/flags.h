// CPSR in generated code: carrying the host's flags into it, and testing them there. It is always written as a whole
// word, because the host stalls when it reads a word of which a byte has just been stored.
#pragma once

#include "in_tobrel/recompiler/code_generator.h"

#include <optional>

namespace kazo::nds {

// For code that reads or writes CPSR itself.
x86::Mem guestCpsr();

// To precede a call that may read the flags, and the end of the block. Until then, flags that are overwritten before
// anything has read them are not computed at all.
void jit_commitFlags();

// The captures follow the x86 instruction that computed the result, with nothing but moves between.

// N and Z from the host, and C from the shifter if it has a carry (a variable that is 0 or 1).
void jit_emitLogicalFlags(const std::optional<x86::Gp>& shifterCarry = std::nullopt);

// All four from the host. After a subtraction the host's carry means a borrow, and the guest's means none.
void jit_emitArithmeticFlags(bool subtraction);

// Sets Q if the host's overflow flag is set.
void jit_emitStickyOverflow();

// Copies C into the host's carry flag.
void jit_emitCarryIn();

void jit_emitConditionTest(Condition condition, const asmjit::Label& skip);

} // namespace kazo::nds
