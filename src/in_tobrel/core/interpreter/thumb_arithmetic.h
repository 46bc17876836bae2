// The THUMB instructions that compute. Those on the low registers all set flags, as their ARM forms with S do.
#pragma once

#include "in_tobrel/core/interpreter/alu.h"
#include "in_tobrel/core/isa/thumb.h"

namespace kazo::nds::thumb {

// The operand's carry is the present C flag, so an operation that takes C from the shifter leaves
// the flag as it was.
template <AluOp op>
[[gnu::always_inline]] inline u32 operateOnValues(armcpu_state& state, u32 destination, u32 a, u32 b) {
    operate<op, true>(state, destination, a, {b, carryFlag(state)});
    return 1;
}

// The shift makes the operand, and a MOV with S writes it and sets the flags. The 0 stands in for
// a first operand, which MOV has no use for.
template <Cpu cpu, Shift shift>
u32 OP_SHIFT_IMM(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const Operand shifted = shiftByImmediate<shift>({state.R[rs(opcode)], carryFlag(state)}, imm5(opcode));
    operate<AluOp::Mov, true>(state, rd(opcode), 0, shifted);
    return 1;
}

template <Cpu cpu, Shift shift>
u32 OP_SHIFT_REG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Just the low byte of Rs counts: 0x101 shifts by 1, and 0x100 by 0.
    const u32 amount = bits<7, 0>(state.R[rs(opcode)]);
    const Operand shifted = shiftByRegister<shift>({state.R[rd(opcode)], carryFlag(state)}, amount);
    operate<AluOp::Mov, true>(state, rd(opcode), 0, shifted);
    return 2;
}

template <Cpu cpu, AluOp op>
u32 OP_ADD_SUB_REG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    return operateOnValues<op>(state, rd(opcode), state.R[rs(opcode)], state.R[rn(opcode)]);
}

template <Cpu cpu, AluOp op>
u32 OP_ADD_SUB_IMM3(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    return operateOnValues<op>(state, rd(opcode), state.R[rs(opcode)], imm3(opcode));
}

template <Cpu cpu, AluOp op>
u32 OP_ALU_IMM8(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    return operateOnValues<op>(state, rd8(opcode), state.R[rd8(opcode)], imm8(opcode));
}

template <Cpu cpu, AluOp op>
u32 OP_ALU_REG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    return operateOnValues<op>(state, rd(opcode), state.R[rd(opcode)], state.R[rs(opcode)]);
}

// Runs as 0 - Rs, so C ends up set only if Rs is 0, when nothing is borrowed. An Rs of 1 gives
// 0xFFFFFFFF with C clear.
template <Cpu cpu>
u32 OP_NEG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    return operateOnValues<AluOp::Sub>(state, rd(opcode), 0, state.R[rs(opcode)]);
}

template <Cpu cpu>
u32 OP_MUL(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Copied before the product is written: Rd and Rs may be the same register, and the ARM9's
    // cycles depend on the multiplier as it was.
    const u32 multiplier = state.R[rs(opcode)];
    state.R[rd(opcode)] *= multiplier;
    setFlags(state, psr::N | psr::Z, signAndZero(state.R[rd(opcode)]));
    return cpu == ARM9 ? 1 + multiplierCycles(multiplier, true) : 4;
}

// ADD, CMP and MOV on all sixteen registers. Only CMP sets flags.
template <Cpu cpu, AluOp op>
u32 OP_HIGH_REG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const u32 destination = highRd(opcode);
    // The false is a shifter carry that is never seen: ADD and MOV set no flags here, and CMP
    // takes C from its subtraction.
    operate<op, op == AluOp::Cmp>(state, destination, state.R[destination], {state.R[highRm(opcode)], false});
    if (!writesResult(op) || destination != PC)
        return 1;
    // The result is already in R15, but the next fetch goes by the branch, not by the register.
    // CMP with R15 writes nothing and must not get here.
    state.Branch(state.R[PC]);
    return 3;
}

// R15 reads as the instruction's address + 4 and may be only halfword-aligned, so it is rounded
// down first. At 0x02000002 it is 0x02000006; with an imm8 of 3 the result is 0x02000004 + 12 =
// 0x02000010.
inline u32 pcRelative(const armcpu_state& state, u32 opcode) {
    return (state.R[PC] & ~3u) + 4 * imm8(opcode);
}

// SP is not rounded, unlike R15 above.
inline u32 spRelative(const armcpu_state& state, u32 opcode) {
    return state.R[SP] + 4 * imm8(opcode);
}

template <Cpu cpu>
u32 OP_ADD_PC(u32 opcode) {
    armcpu(cpu).R[rd8(opcode)] = pcRelative(armcpu(cpu), opcode);
    return 1;
}

template <Cpu cpu>
u32 OP_ADD_SP(u32 opcode) {
    armcpu(cpu).R[rd8(opcode)] = spRelative(armcpu(cpu), opcode);
    return 1;
}

template <Cpu cpu, AluOp op>
u32 OP_ADJUST_SP(u32 opcode) {
    operate<op, false>(armcpu(cpu), SP, armcpu(cpu).R[SP], {4 * imm7(opcode), false});
    return 1;
}

} // namespace kazo::nds::thumb
