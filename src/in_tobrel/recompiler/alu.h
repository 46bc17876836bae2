// The barrel shifter and the sixteen operations, as generated code. ARM and THUMB emitters only read their fields and
// combine these.
#pragma once

#include "in_tobrel/recompiler/code_generator.h"

#include <optional>

namespace kazo::nds {

// A second operand. Its variables are its own, and may be overwritten.
struct ShifterOutput {
    Value value;
    // 0 or 1. None if C is to stay as it is, or if nobody asked for it.
    std::optional<x86::Gp> carry = std::nullopt;
};

ShifterOutput immediateOperand(u32 value);
ShifterOutput registerOperand(u32 rm);

// `amount` is the field of the opcode, in which 0 has its special meanings.
ShifterOutput jit_emitShiftByImmediate(Shift shift, u32 rm, u32 amount, bool wantCarry);
ShifterOutput jit_emitShiftByRegister(Shift shift, u32 rm, u32 rs, bool wantCarry);

// Rd = Rn `op` operand. R15 is a register like the others here; the caller makes a branch of a write to it.
void jit_emitOperation(AluOp op, u32 rd, u32 rn, const ShifterOutput& operand, bool setFlags);

} // namespace kazo::nds
