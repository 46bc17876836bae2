// The THUMB branches and exceptions.
#pragma once

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/control.h"
#include "in_tobrel/core/isa/thumb.h"

namespace kazo::nds::thumb {

constexpr char digitOf(Cpu cpu) {
    return cpu == ARM9 ? '9' : '7';
}

// The return address has bit 0 set, so that BX comes back to THUMB state.
inline void call(armcpu_state& state, u32 target) {
    state.R[LR] = state.nextInstructionAddr | 1;
    state.Branch(target);
}

// A condition that fails takes one cycle and leaves the next address alone. One that passes counts
// its offset from R15, the instruction's address + 4.
template <Cpu cpu>
u32 OP_B_COND(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    if (!bit<0>(armcpu_condEntry(condition(opcode), state.CPSR)))
        return 1;
    state.Branch(state.R[PC] + conditionalOffset(opcode));
    return 3;
}

template <Cpu cpu>
u32 OP_B(u32 opcode) {
    armcpu(cpu).Branch(armcpu(cpu).R[PC] + branchOffset(opcode));
    return 1;
}

// BL and BLX are two instructions each, with nothing but R14 between them.
template <Cpu cpu>
u32 OP_BL_PREFIX(u32 opcode) {
    armcpu(cpu).R[LR] = armcpu(cpu).R[PC] + prefixOffset(opcode);
    return 1;
}

// Completes what the prefix left in R14. With a prefix at 0x02000000 and an offset of 0x1000, R14
// holds 0x02001004; an imm11 of 0x10 then gives the target 0x02001024. The call replaces R14 with
// 0x02000005, the address after the suffix with bit 0 set.
template <Cpu cpu>
u32 OP_BL_SUFFIX(u32 opcode) {
    call(armcpu(cpu), armcpu(cpu).R[LR] + 2 * imm11(opcode));
    return 4;
}

template <Cpu cpu>
u32 OP_BLX_SUFFIX(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    state.SetThumbState(false);
    // ARM code is word-aligned, so the two low bits go. The return address still gets bit 0, since
    // the caller is THUMB code.
    call(state, (state.R[LR] + 2 * imm11(opcode)) & ~3u);
    return 3;
}

template <Cpu cpu>
u32 OP_BX(u32 opcode) {
    if (highRm(opcode) == PC)
        nds_report("THUMB%c: BX using PC as operand", digitOf(cpu));
    // R15 has bit 0 clear here, so BX PC goes to ARM state.
    branchExchange(armcpu(cpu), armcpu(cpu).R[highRm(opcode)]);
    return 3;
}

template <Cpu cpu>
u32 OP_BLX_REG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Read before the call overwrites R14, which may be the register named.
    const u32 target = state.R[highRm(opcode)];
    state.SetThumbState(bit<0>(target));
    call(state, target & ~1u);
    return 4;
}

template <Cpu cpu>
u32 OP_SWI(u32 opcode) {
    return softwareInterrupt(armcpu(cpu), imm8(opcode));
}

template <Cpu cpu>
u32 OP_BKPT(u32) {
    nds_report("THUMB%c: OP_BKPT triggered", digitOf(cpu));
    enterBreakpoint(armcpu(cpu));
    return 1;
}

} // namespace kazo::nds::thumb
