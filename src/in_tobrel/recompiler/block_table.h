// Where compiled blocks are found by address, and how they are lost when their source is overwritten. Each processor
// has a slot for every halfword of executable memory, which all mirrors of the halfword share. The table does not own
// the code, so dropping a block is safe even while it runs.
#pragma once

#include "common/bits.h"
#include "in_tobrel/core/memory.h"

#include <array>
#include <optional>

namespace kazo::nds {

// Returns the cycles that it took. A block that branches back to its own start may go round again, while its cycles so
// far are no more than the budget (recompiler.h).
using BlockFunction = u32 (*)(u32 cycleBudget);

// A block has its address and its instruction set built in, and must not be run through another mirror or in the
// other state.
constexpr u32 jit_blockKey(u32 address, bool thumb) {
    return address | u32{thumb};
}

struct BlockSlot {
    BlockFunction function = nullptr;
    u32 key = 0;
    // The bytes from this slot's halfword on that the block was made from. A write to any of them clears the slot.
    u32 sourceSize = 0;
};

inline constexpr u32 jit_pageSize = 16 * kilobyte;
using SlotPage = std::array<BlockSlot, jit_pageSize / 2>;

// By address bits 27-14. A page is null until its processor has run code in it.
extern std::array<std::array<SlotPage*, 0x4000>, cpuCount> jit_blockPages;

// The block that each processor found last, and the key it looked for. A loop of one block then needs no walk through
// the pages, whose loads would each wait for the address that the block has just stored. While `function` is set, the
// slot still holds it: whatever changes or drops that slot forgets it here.
struct LastSlot {
    u32 key = 0;
    BlockFunction function = nullptr;
    const BlockSlot* slot = nullptr;
};

inline std::array<LastSlot, cpuCount> jit_lastSlots;

inline BlockFunction jit_findBlock(Cpu cpu, u32 address, bool thumb) {
    const u32 key = jit_blockKey(address, thumb);
    LastSlot& last = jit_lastSlots[cpu];
    if (last.key == key && last.function) [[likely]]
        return last.function;
    const SlotPage* page = jit_blockPages[cpu][bits<27, 14>(address)];
    if (!page)
        return nullptr;
    const BlockSlot& slot = (*page)[bits<13, 1>(address)];
    last = {key, slot.key == key ? slot.function : nullptr, &slot};
    return last.function;
}

// The offset in mmu_memory of the code at `address`; none if `cpu` cannot run code there.
std::optional<u32> jit_codeOffset(Cpu cpu, u32 address);

// `address` has a code offset. The reference holds until jit_clearBlockTable.
BlockSlot& jit_blockSlot(Cpu cpu, u32 address);

// Adds `size` bytes at `offset`, which follow those it has, to the source of the block in `slot`.
void jit_extendSource(BlockSlot& slot, u32 offset, u32 size);

void jit_clearBlockTable();

} // namespace kazo::nds
