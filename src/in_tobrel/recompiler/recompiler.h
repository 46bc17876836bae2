// The recompiler: it turns a block of guest instructions, up to the first that may branch, into one x86 function.
// A block runs to its end, or to an instruction that halts the processor, so interrupts and the other processor get
// their turn only between blocks.
// Registers stay in armcpu_state, and memory is reached through helpers that take any address.
#pragma once

#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/recompiler/block_table.h"

namespace kazo::nds {

// In instructions. A block has at least one.
inline u32 jit_maxBlockSize = 0;

// Releases every block and forgets how often each was compiled. Not to be called from within a block.
void jit_reset(bool jitOn, u32 maxBlockSize);

// Compiles the block at `instructionAddr` while the interpreter runs it, and returns the cycles of that run.
u32 jit_compileBlock(Cpu cpu);

// armcpu_execBlockWithin for a block other than the one found last.
u32 jit_execOtherBlock(Cpu cpu, u32 cycleBudget);

// Runs a block, and returns its cycles. A block that branches back to its own start goes round again, without
// returning, for as long as its caller would call it again at once: while its cycles so far are no more than
// `cycleBudget`. Between blocks `instructionAddr` is the program counter; R15, `nextInstructionAddr` and `instruction`
// mean nothing.
template <Cpu cpu>
inline u32 armcpu_execBlockWithin(u32 cycleBudget) {
    const armcpu_state& state = armcpu(cpu);
    const LastSlot& last = jit_lastSlots[cpu];
    if (last.key != jit_blockKey(state.instructionAddr, state.InThumbState()) || !last.function) [[unlikely]]
        return jit_execOtherBlock(cpu, cycleBudget);
    return last.function(cycleBudget);
}

// One round of a block.
template <Cpu cpu>
inline u32 armcpu_execBlock() {
    return armcpu_execBlockWithin<cpu>(0);
}

} // namespace kazo::nds
