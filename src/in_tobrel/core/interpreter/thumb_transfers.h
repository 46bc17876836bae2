// The THUMB instructions that access memory.
#pragma once

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/thumb_arithmetic.h"
#include "in_tobrel/core/interpreter/transfers.h"

namespace kazo::nds::thumb {

// The sum wraps at 32 bits, so a register holding 0xFFFFFFFC works as an offset of -4.
template <Cpu cpu, Transfer transfer>
u32 OP_TRANSFER_REG(u32 opcode) {
    const armcpu_state& state = armcpu(cpu);
    return transferRegister<cpu, transfer>(rd(opcode), state.R[rs(opcode)] + state.R[rn(opcode)]);
}

// The offset counts units of the transfer: an imm5 of 5 is 20 bytes for a word, 10 for a halfword
// and 5 for a byte.
template <Cpu cpu, Transfer transfer>
u32 OP_TRANSFER_IMM(u32 opcode) {
    return transferRegister<cpu, transfer>(rd(opcode), armcpu(cpu).R[rs(opcode)] + imm5(opcode) * sizeOf(transfer));
}

// The address is always word-aligned, so the loaded word is never rotated.
template <Cpu cpu>
u32 OP_LDR_PC(u32 opcode) {
    return transferRegister<cpu, Transfer::Ldr>(rd8(opcode), pcRelative(armcpu(cpu), opcode));
}

// From an unaligned SP, a load rotates the word as every other word load does.
template <Cpu cpu, Transfer transfer>
u32 OP_TRANSFER_SP(u32 opcode) {
    return transferRegister<cpu, transfer>(rd8(opcode), spRelative(armcpu(cpu), opcode));
}

template <Cpu cpu, bool withLr>
u32 OP_PUSH(u32 opcode) {
    u32& stack = armcpu(cpu).R[SP];
    // R14 is the highest of the list and is stored first, at the top. Pushing R0, R1 and R14 from
    // an SP of 0x1000 puts them at 0xFF4, 0xFF8 and 0xFFC, and SP becomes 0xFF4.
    const BlockResult block = transferBlock<cpu, false, false, true>(stack, registerList(opcode) | withLr << LR);
    stack = block.end;
    return mmu_instructionCycles<cpu>(withLr ? 4 : 3, block.accessTime);
}

template <Cpu cpu, bool withPc>
u32 OP_POP(u32 opcode) {
    u32& stack = armcpu(cpu).R[SP];
    const BlockResult block = transferBlock<cpu, true, true, false>(stack, registerList(opcode) | withPc << PC);
    stack = block.end;
    // The block has only put the word in R15; this makes it the next address. The ARM9 may change
    // to ARM state by it, while the ARM7 stays in THUMB.
    if (withPc)
        branchToLoadedPc<cpu>();
    return mmu_instructionCycles<cpu>(withPc ? 5 : 2, block.accessTime);
}

// A base in the list is stored as it was, since the write-back follows the whole block. An empty
// list is reported, then moves nothing and leaves the base unchanged.
template <Cpu cpu>
u32 OP_STMIA(u32 opcode) {
    const u32 list = registerList(opcode);
    if (bit(list, rd8(opcode)))
        nds_report("STMIA with Rb in Rlist");
    if (list == 0)
        nds_report("STMIA with Empty Rlist");
    u32& base = armcpu(cpu).R[rd8(opcode)];
    const BlockResult block = transferBlock<cpu, false, true, false>(base, list);
    base = block.end;
    return mmu_instructionCycles<cpu>(2, block.accessTime);
}

template <Cpu cpu>
u32 OP_LDMIA(u32 opcode) {
    const u32 list = registerList(opcode);
    if (list == 0)
        nds_report("LDMIA with Empty Rlist");
    u32& base = armcpu(cpu).R[rd8(opcode)];
    const BlockResult block = transferBlock<cpu, true, true, false>(base, list);
    // The reference names the register itself, so a write-back would destroy a base that was just
    // loaded. The addresses are not disturbed by such a load, as the block works on its own copy.
    if (!bit(list, rd8(opcode)))
        base = block.end;
    return mmu_instructionCycles<cpu>(3, block.accessTime);
}

} // namespace kazo::nds::thumb
