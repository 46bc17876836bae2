#include "in_tobrel/recompiler/block_table.h"

#include "in_tobrel/core/mmu.h"

#include <algorithm>
#include <memory>

namespace kazo::nds {
namespace {

// By code offset. A sound driver lives in a few pages, so they are made as they are needed.
std::array<std::array<std::unique_ptr<SlotPage>, mmu_executableSize / jit_pageSize>, cpuCount> jit_blockSlots;

// How far before a halfword a block that holds it can start.
u32 longestSource = 0;

constexpr u32 slotIndex(u32 offset) {
    return offset % jit_pageSize / 2;
}

void dropBlocksHolding(u32 offset) {
    for (const Cpu cpu : {ARM9, ARM7}) {
        for (u32 distance = 0; distance < longestSource && distance <= offset; distance += 2) {
            const u32 start = offset - distance;
            SlotPage* page = jit_blockSlots[cpu][start / jit_pageSize].get();
            if (!page || (*page)[slotIndex(start)].sourceSize <= distance)
                continue;
            BlockSlot& slot = (*page)[slotIndex(start)];
            slot = {};
            if (jit_lastSlots[cpu].slot == &slot)
                jit_lastSlots[cpu] = {};
        }
    }
}

} // namespace

std::array<std::array<SlotPage*, 0x4000>, cpuCount> jit_blockPages;

std::optional<u32> jit_codeOffset(Cpu cpu, u32 address) {
    const Memory memory = mmu_memoryAt(cpu, address);
    if (memory.End() > mmu_executableSize)
        return std::nullopt;
    // Of the video RAM's region, the ARM9 runs code in the upper half (the LCDC window) and the ARM7 in the lower.
    if (mmu_regionOf(address) == Region::Vram && bit<23>(address) != (cpu == ARM9))
        return std::nullopt;
    return memory.OffsetOf<u16>(address);
}

BlockSlot& jit_blockSlot(Cpu cpu, u32 address) {
    const u32 offset = jit_codeOffset(cpu, address).value();
    std::unique_ptr<SlotPage>& page = jit_blockSlots[cpu][offset / jit_pageSize];
    if (!page)
        page = std::make_unique<SlotPage>();
    jit_blockPages[cpu][bits<27, 14>(address)] = page.get();
    jit_lastSlots[cpu] = {};
    return (*page)[slotIndex(offset)];
}

void jit_extendSource(BlockSlot& slot, u32 offset, u32 size) {
    slot.sourceSize += size;
    longestSource = std::max(longestSource, slot.sourceSize);
    mmu_watch(offset, size);
}

void jit_clearBlockTable() {
    for (const Cpu cpu : {ARM9, ARM7}) {
        jit_blockPages[cpu].fill(nullptr);
        jit_blockSlots[cpu] = {};
        jit_lastSlots[cpu] = {};
    }
    longestSource = 0;
    mmu_resetWatch(dropBlocksHolding);
}

} // namespace kazo::nds
