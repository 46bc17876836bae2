// Data processing. The 252 ARM forms are an operand form, an operation and a way to finish, and each THUMB form is
// one of them with its fields in other places.

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/recompiler/alu.h"
#include "in_tobrel/recompiler/branches.h"
#include "in_tobrel/recompiler/emitters.h"

namespace kazo::nds::emitters {
namespace {

// MOV R0, R0
constexpr u32 nop = 0xE1A00000;

// Most writes to R15 are charged this on top of the block compiler's own penalty, even when their condition fails.
constexpr u32 pcWritePenalty = 2;

ShifterOutput emitOperand(arm::Form form, u32 opcode, bool wantCarry) {
    const Shift shift = shiftOf(form.shifter);
    if (shiftsByImmediate(form.shifter))
        return jit_emitShiftByImmediate(shift, arm::rm(opcode), arm::shiftAmount(opcode), wantCarry);

    if (shiftsByRegister(form.shifter)) {
        const ShifterOutput operand = jit_emitShiftByRegister(shift, arm::rm(opcode), arm::rs(opcode), wantCarry);
        // As in the interpreter, only these see that R15 has moved on by the time a register shift is done.
        if (form.op == AluOp::Mov && arm::rm(opcode) == PC && (shift == Shift::Lsl || shift == Shift::Lsr))
            jit_compiler.add(operand.value.as<x86::Gp>(), 4);
        return operand;
    }

    const u32 immediate = arm::rotatedImmediate(opcode);
    ShifterOutput operand = immediateOperand(immediate);
    if (wantCarry && arm::immediateRotation(opcode) != 0)
        operand.carry = newVar(bits<31, 31>(immediate));
    return operand;
}

void emitBranchToResult() {
    jit_compiler.mov(guestNextInstructionAddr(), newVar(guestRegister(PC)));
}

} // namespace

bool OP_DATA_PROCESSING(u32 opcode) {
    if (opcode == nop)
        return true;
    const arm::Form form = arm::decode(opcode);
    const bool branches = writesResult(form.op) && arm::rd(opcode) == PC;
    // With R15 as the destination, the S bit asks for the SPSR and not for the result's flags.
    const bool setFlags = form.setFlags && !branches;

    const ShifterOutput operand = emitOperand(form, opcode, setFlags && !isArithmetic(form.op));
    jit_emitOperation(form.op, arm::rd(opcode), arm::rn(opcode), operand, setFlags);
    if (!branches)
        return true;

    if (form.setFlags)
        jit_emitReturnFromException();
    else
        emitBranchToResult();
    if (form.setFlags || readsFirstOperand(form.op))
        jit_constCycles += pcWritePenalty;
    return true;
}

bool OP_CLZ(u32 opcode) {
    // The highest set bit's number, exclusive-ored with 31, is the count; 63 makes that 32 when no bit is set.
    const x86::Gp highestBit = jit_compiler.newUInt32();
    jit_compiler.bsr(highestBit, guestRegister(arm::rm(opcode)));
    jit_compiler.cmovz(highestBit, newVar(63));
    jit_compiler.xor_(highestBit, 31);
    jit_compiler.mov(guestRegister(arm::rd(opcode)), highestBit);
    return true;
}

bool OP_SATURATING(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    nds_report("JIT: unimplemented OP_Q%s%s", form.doubled ? "D" : "", form.op == AluOp::Add ? "ADD" : "SUB");
    return false;
}

bool OP_THUMB_SHIFT_IMM5(u32 opcode) {
    const Shift shift = thumb::decode(opcode).shift;
    const u32 rd = thumb::rd(opcode);
    const ShifterOutput shifted = jit_emitShiftByImmediate(shift, thumb::rs(opcode), thumb::imm5(opcode), true);
    jit_emitOperation(AluOp::Mov, rd, rd, shifted, true);
    return true;
}

bool OP_THUMB_SHIFT_REG(u32 opcode) {
    const u32 rd = thumb::rd(opcode);
    const ShifterOutput shifted = jit_emitShiftByRegister(thumb::decode(opcode).shift, rd, thumb::rs(opcode), true);
    jit_emitOperation(AluOp::Mov, rd, rd, shifted, true);
    return true;
}

bool OP_THUMB_ADD_SUB_REG(u32 opcode) {
    const ShifterOutput operand = registerOperand(thumb::rn(opcode));
    jit_emitOperation(thumb::decode(opcode).op, thumb::rd(opcode), thumb::rs(opcode), operand, true);
    return true;
}

bool OP_THUMB_ADD_SUB_IMM3(u32 opcode) {
    const ShifterOutput operand = immediateOperand(thumb::imm3(opcode));
    jit_emitOperation(thumb::decode(opcode).op, thumb::rd(opcode), thumb::rs(opcode), operand, true);
    return true;
}

bool OP_THUMB_ALU_IMM8(u32 opcode) {
    const u32 rd = thumb::rd8(opcode);
    jit_emitOperation(thumb::decode(opcode).op, rd, rd, immediateOperand(thumb::imm8(opcode)), true);
    return true;
}

bool OP_THUMB_ALU_REG(u32 opcode) {
    const u32 rd = thumb::rd(opcode);
    jit_emitOperation(thumb::decode(opcode).op, rd, rd, registerOperand(thumb::rs(opcode)), true);
    return true;
}

bool OP_THUMB_NEG_REG(u32 opcode) {
    jit_emitOperation(AluOp::Rsb, thumb::rd(opcode), thumb::rs(opcode), immediateOperand(0), true);
    return true;
}

bool OP_THUMB_HI_REG(u32 opcode) {
    const AluOp op = thumb::decode(opcode).op;
    const u32 rd = thumb::highRd(opcode);
    jit_emitOperation(op, rd, rd, registerOperand(thumb::highRm(opcode)), !writesResult(op));
    if (writesResult(op) && rd == PC) {
        emitBranchToResult();
        // The other way round from ARM code: MOV pays, and ADD does not.
        if (op == AluOp::Mov)
            jit_constCycles += pcWritePenalty;
    }
    return true;
}

bool OP_THUMB_ADD_PC_REL(u32 opcode) {
    jit_compiler.mov(guestRegister(thumb::rd8(opcode)), (jit_pipelinePC() & ~3u) + thumb::imm8(opcode) * 4);
    return true;
}

bool OP_THUMB_ADD_SP_REL(u32 opcode) {
    jit_emitOperation(AluOp::Add, thumb::rd8(opcode), SP, immediateOperand(thumb::imm8(opcode) * 4), false);
    return true;
}

bool OP_THUMB_ADJUST_SP_IMM7(u32 opcode) {
    jit_emitOperation(thumb::decode(opcode).op, SP, SP, immediateOperand(thumb::imm7(opcode) * 4), false);
    return true;
}

} // namespace kazo::nds::emitters
