/*
 * Generates x86 code for ARM's data processing. One of the operand functions makes the second
 * operand, as a variable or a constant with an optional carry, and jit_emitOperation combines it
 * with Rn, stores Rd and records the flags. Results pass between emitted instructions in the
 * host's flags, so nothing that changes those may come between an operation and the code that
 * picks them up.
 */
#include "in_tobrel/recompiler/alu.h"

#include "in_tobrel/recompiler/flags.h"

namespace kazo::nds {
namespace {

using x86::Inst::Id;

// The host takes a shift count modulo 32.
constexpr u32 longestShift = 31;

constexpr Id hostShift(Shift shift) {
    constexpr Id instructions[] = {Id::kIdShl, Id::kIdShr, Id::kIdSar, Id::kIdRor};
    return instructions[static_cast<u32>(shift)];
}

// Shifts by any count, and leaves the host's carry undefined.
void emitLongShift(Shift shift, const x86::Gp& value, const x86::Gp& count) {
    // The host would take a count of 33 as 1. Lsl and Lsr therefore clear the value, and Asr
    // shifts by 31, which leaves only copies of the sign. Ror is right as it is, since rotating by
    // 33 is rotating by 1.
    if (shift != Shift::Ror) {
        jit_compiler.cmp(count, longestShift);
        if (shift == Shift::Asr)
            jit_compiler.cmova(count, newVar(longestShift));
        else
            jit_compiler.cmova(value, newVar(0));
    }
    jit_compiler.emit(hostShift(shift), value, count.r8());
}

// Setc writes only the low byte, so the variable is cleared first, and that must not disturb the
// carry.
x86::Gp emitHostCarry() {
    const x86::Gp carry = newVar(0);
    jit_compiler.setc(carry.r8());
    return carry;
}

constexpr Id hostOperation(AluOp op) {
    switch (op) {
    case AluOp::And:
    case AluOp::Bic: return Id::kIdAnd;
    case AluOp::Eor:
    case AluOp::Teq: return Id::kIdXor;
    case AluOp::Sub:
    case AluOp::Rsb: return Id::kIdSub;
    case AluOp::Add:
    case AluOp::Cmn: return Id::kIdAdd;
    case AluOp::Adc: return Id::kIdAdc;
    case AluOp::Sbc:
    case AluOp::Rsc: return Id::kIdSbb;
    case AluOp::Tst: return Id::kIdTest;
    case AluOp::Cmp: return Id::kIdCmp;
    case AluOp::Orr: return Id::kIdOr;
    default: return Id::kIdMov;
    }
}

// After 5 - 3 the host's carry, a borrow, is 0, but ARM's C is 1.
constexpr bool subtracts(AluOp op) {
    const Id host = hostOperation(op);
    return host == Id::kIdSub || host == Id::kIdSbb || host == Id::kIdCmp;
}

x86::Gp inVariable(const Value& value) {
    return value.isReg() ? value.as<x86::Gp>() : newVar(value);
}

Value emitComplement(const Value& value) {
    if (value.isImm())
        return asmjit::imm(~value.as<asmjit::Imm>().valueAs<u32>());
    jit_compiler.not_(value.as<x86::Gp>());
    return value;
}

void emitMove(u32 rd, const Value& value, bool setFlags) {
    jit_compiler.emit(Id::kIdMov, guestRegister(rd), value);
    if (setFlags)
        jit_compiler.cmp(inVariable(value), 0);
}

// The host's flags are then those of the operation.
void emitCombination(AluOp op, u32 rd, u32 rn, const Value& second) {
    const Id host = hostOperation(op);
    if (host == Id::kIdAdc || host == Id::kIdSbb)
        jit_emitCarryIn();
    // Sbb subtracts the carry, whereas ARM subtracts one when C is clear.
    if (host == Id::kIdSbb)
        jit_compiler.cmc();

    const bool reversed = op == AluOp::Rsb || op == AluOp::Rsc;
    // Teq and Cmn work on a copy, because xor and add, unlike test and cmp, would overwrite Rn.
    const bool inPlace = writesResult(op) ? rd == rn && !reversed : host == Id::kIdCmp || host == Id::kIdTest;
    if (inPlace) {
        jit_compiler.emit(host, guestRegister(rn), second);
        return;
    }

    // Rsb with 3 in Rn and an operand of 10 computes 10 - 3 in the operand's own variable.
    const x86::Gp result = reversed ? inVariable(second) : newVar(guestRegister(rn));
    if (reversed)
        jit_compiler.emit(host, result, guestRegister(rn));
    else
        jit_compiler.emit(host, result, second);
    if (writesResult(op))
        jit_compiler.mov(guestRegister(rd), result);
}

} // namespace

ShifterOutput immediateOperand(u32 value) {
    return {asmjit::imm(value)};
}

ShifterOutput registerOperand(u32 rm) {
    return {newVar(guestRegister(rm))};
}

ShifterOutput jit_emitShiftByImmediate(Shift shift, u32 rm, u32 amount, bool wantCarry) {
    const x86::Gp value = newVar(guestRegister(rm));
    if (amount != 0) {
        jit_compiler.emit(hostShift(shift), value, amount);
    } else if (shift == Shift::Lsl) {
        return {value};
    } else if (shift == Shift::Ror) {
        // Ror by 0 means a rotation through C: 3 with C set becomes 0x80000001, and bit 0 leaves
        // as the carry.
        jit_emitCarryIn();
        jit_compiler.rcr(value, 1);
    } else {
        // By 32, which the host does in two steps.
        jit_compiler.emit(hostShift(shift), value, longestShift);
        jit_compiler.emit(hostShift(shift), value, 1);
    }
    return {value, wantCarry ? std::optional(emitHostCarry()) : std::nullopt};
}

ShifterOutput jit_emitShiftByRegister(Shift shift, u32 rm, u32 rs, bool wantCarry) {
    const x86::Gp value = newVar(guestRegister(rm));
    const x86::Gp count = jit_compiler.newUInt32();
    // Only the low byte of Rs counts, so 0x101 shifts by 1.
    jit_compiler.movzx(count, guestRegister(rs, sizeof(u8)));
    if (!wantCarry) {
        emitLongShift(shift, value, count);
        return {value};
    }

    // The carry is the last bit to leave, so the last step is taken on its own. A count of 0 keeps the value and C.
    const asmjit::Label done = jit_compiler.newLabel();
    jit_emitCarryIn();
    const x86::Gp carry = emitHostCarry();
    jit_compiler.sub(count, 1);
    // Only a count of 0 borrows here.
    jit_compiler.jb(done);
    emitLongShift(shift, value, count);
    jit_compiler.emit(hostShift(shift), value, 1);
    jit_compiler.setc(carry.r8());
    jit_compiler.bind(done);
    return {value, carry};
}

void jit_emitOperation(AluOp op, u32 rd, u32 rn, const ShifterOutput& operand, bool setFlags) {
    const Value second = op == AluOp::Bic || op == AluOp::Mvn ? emitComplement(operand.value) : operand.value;
    if (readsFirstOperand(op))
        emitCombination(op, rd, rn, second);
    else
        emitMove(rd, second, setFlags);

    if (!setFlags)
        return;
    if (isArithmetic(op))
        jit_emitArithmeticFlags(subtracts(op));
    else
        jit_emitLogicalFlags(operand.carry);
}

} // namespace kazo::nds
