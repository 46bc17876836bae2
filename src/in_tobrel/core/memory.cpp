/*
 * Defines the array behind the guest memories and the bitmap of watched halfwords, and tells the
 * registered watcher when a store hits one.
 */
#include "in_tobrel/core/memory.h"

#include <algorithm>

namespace kazo::nds {
namespace {

WriteWatcher writeWatcher = nullptr;

u8& lineOf(u32 offset) {
    return mmu_watchedHalfwords[offset / mmu_watchLineSize];
}

constexpr u8 halfwordBit(u32 offset) {
    return 1 << (offset % mmu_watchLineSize / 2);
}

} // namespace

alignas(64) u8 mmu_memory[mmu_arm9Io.End()];
u8 mmu_watchedHalfwords[sizeof mmu_memory / mmu_watchLineSize + 1];

void mmu_resetWatch(WriteWatcher watcher) {
    std::fill_n(mmu_watchedHalfwords, mmu_executableSize / mmu_watchLineSize, 0);
    writeWatcher = watcher;
}

void mmu_watch(u32 offset, u32 size) {
    for (u32 halfword = offset; halfword < offset + size; halfword += 2)
        lineOf(halfword) |= halfwordBit(halfword);
}

void mmu_noteWriteNearCode(u32 offset, u32 size) {
    for (u32 halfword = offset & ~1u; halfword < offset + size; halfword += 2) {
        if (lineOf(halfword) & halfwordBit(halfword)) {
            // Cleared before the call, so that a new watch set on this halfword by the watcher
            // survives.
            lineOf(halfword) &= ~halfwordBit(halfword);
            writeWatcher(halfword);
        }
    }
}

} // namespace kazo::nds
