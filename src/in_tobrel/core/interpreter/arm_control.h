// The ARM instructions that steer the processor: branches, status-register and coprocessor moves, and exceptions.
#pragma once

#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/arm_arithmetic.h"
#include "in_tobrel/core/interpreter/control.h"

namespace kazo::nds::arm {

// B and BL. Under condition NV both are BLX, and the link bit picks the halfword to land on.
template <Cpu cpu, bool link>
u32 OP_BRANCH(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const bool exchange = condition(opcode) == Condition::NV;
    if (link || exchange)
        state.R[LR] = state.nextInstructionAddr;
    if (exchange)
        state.SetThumbState(true);
    // The offset counts whole words, so BLX to THUMB code needs the link bit to reach the odd
    // halfwords: when set it adds 2. LR is written in either case of BLX.
    state.Branch(state.R[PC] + branchOffset(opcode) + (link && exchange ? 2 : 0));
    return 3;
}

template <Cpu cpu>
u32 OP_BX(u32 opcode) {
    branchExchange(armcpu(cpu), armcpu(cpu).R[rm(opcode)]);
    return 3;
}

template <Cpu cpu>
u32 OP_BLX_REG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Rm may be LR itself, so the target must be read before the return address overwrites it.
    const u32 target = state.R[rm(opcode)];
    state.R[LR] = state.nextInstructionAddr;
    branchExchange(state, target);
    return 3;
}

template <Cpu cpu, bool spsr>
u32 OP_MRS(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    state.R[rd(opcode)] = spsr ? state.SPSR : state.CPSR;
    return 1;
}

template <Cpu cpu, Shifter source>
u32 OP_MSR_CPSR(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // The operand is read before the mode changes, since the switch may put another bank's R13 or
    // R14 in place of the register it comes from.
    const u32 value = shifterOperand<source>(state, opcode).value;
    // User mode may change only the flags. A write to all fields there leaves the mode and the
    // interrupt masks as they are, and switches no bank.
    const u32 mask = statusFieldMask(opcode) & (state.CurrentMode() == Mode::User ? psr::flagsField : ~0u);
    if (mask & psr::controlField)
        switchMode(state, psr::modeOf(value));
    state.CPSR = (state.CPSR & ~mask) | (value & mask);
    armcpu_cpsrChanged();
    return 1;
}

template <Cpu cpu, Shifter source>
u32 OP_MSR_SPSR(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // In a mode without an SPSR the write has no effect, but still takes its cycle.
    if (hasSpsr(state.CurrentMode())) {
        const u32 mask = statusFieldMask(opcode);
        state.SPSR = (state.SPSR & ~mask) | (shifterOperand<source>(state, opcode).value & mask);
        armcpu_cpsrChanged();
    }
    return 1;
}

constexpr Cp15Register cp15Register(u32 opcode) {
    return {rn(opcode), rm(opcode), coprocessorOpcode1(opcode), coprocessorOpcode2(opcode)};
}

// There is one CP15, and the ARM7's moves reach it too.
template <Cpu cpu>
u32 OP_MCR(u32 opcode) {
    // A move to any other coprocessor does nothing and costs the same.
    if (coprocessor(opcode) == cp15_number)
        cp15_moveFromArm(armcpu(cpu).R[rd(opcode)], cp15Register(opcode));
    return 2;
}

// A register that cannot be read gives 0.
template <Cpu cpu>
u32 OP_MRC(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Here Rd keeps its old value, unlike a CP15 register that cannot be read.
    if (coprocessor(opcode) != cp15_number)
        return 2;
    u32 value = 0;
    cp15_moveToArm(value, cp15Register(opcode));
    // R15 as the destination stands for the condition flags, and the rest of the value is dropped.
    // A value of 0x60000000 sets Z and C and clears N and V, without a branch.
    if (rd(opcode) == PC)
        setFlags(state, psr::conditionFlags, value & psr::conditionFlags);
    else
        state.R[rd(opcode)] = value;
    return 4;
}

template <Cpu cpu>
u32 OP_COPROCESSOR(u32) {
    // What the exception returns serves as the instruction's cycle count, as with the software
    // interrupt below.
    return armcpu_exception(armcpu(cpu));
}

template <Cpu cpu>
u32 OP_SWI(u32 opcode) {
    return softwareInterrupt(armcpu(cpu), swiNumber(opcode));
}

template <Cpu cpu>
u32 OP_BKPT(u32) {
    nds_report("ARM OP_BKPT triggered");
    enterBreakpoint(armcpu(cpu));
    return 4;
}

} // namespace kazo::nds::arm
