// The memories of the DS, as one array. An offset into it names a byte whichever processor reaches it, through
// whichever mirror or window; that is how compiled code learns that its source was overwritten.
#pragma once

#include "common/bytes.h"
#include "in_tobrel/core/cpu.h"

#include <span>

namespace kazo::nds {

// One memory. Its size is a power of two and it repeats, so any address is in bounds. T is u8, u16 or u32, and
// accesses are forced to its alignment.
struct Memory {
    u32 start;
    u32 size;

    constexpr u32 End() const { return start + size; }

    template <typename T = u8>
    constexpr u32 OffsetOf(u32 address) const {
        return start + (address & (size - u32{sizeof(T)}));
    }

    template <typename T>
    T Load(u32 address) const;

    // Every write to guest memory ends here.
    template <typename T>
    void Store(u32 address, std::type_identity_t<T> value) const;

    std::span<const u8> View() const;
};

inline constexpr u32 kilobyte = 1024;
inline constexpr u32 megabyte = 1024 * kilobyte;

inline constexpr Memory mmu_arm9Bios{0, 32 * kilobyte};
inline constexpr Memory mmu_arm7Bios{mmu_arm9Bios.End(), 16 * kilobyte};
inline constexpr Memory mmu_itcm{mmu_arm7Bios.End(), 32 * kilobyte};
inline constexpr Memory mmu_mainRam{mmu_itcm.End(), 4 * megabyte};
inline constexpr Memory mmu_sharedWram{mmu_mainRam.End(), 32 * kilobyte};
inline constexpr Memory mmu_arm7Wram{mmu_sharedWram.End(), 64 * kilobyte};
inline constexpr Memory mmu_wireless{mmu_arm7Wram.End(), 64 * kilobyte};
// Banks A to I, back to back, fill the first 656 KB of this window.
inline constexpr Memory mmu_vram{mmu_wireless.End(), megabyte};

// Code is compiled only from the memories above.
inline constexpr u32 mmu_executableSize = mmu_vram.End();

inline constexpr Memory mmu_dtcm{mmu_vram.End(), 16 * kilobyte};
inline constexpr Memory mmu_palette{mmu_dtcm.End(), 2 * kilobyte};
inline constexpr Memory mmu_oam{mmu_palette.End(), 2 * kilobyte};
// The one word that is behind every address without a memory.
inline constexpr Memory mmu_scratch{mmu_oam.End(), 4};
inline constexpr Memory mmu_arm7Io{mmu_scratch.End(), 64 * kilobyte};
inline constexpr Memory mmu_arm9Io{mmu_arm7Io.End(), 16 * megabyte};

constexpr Memory mmu_io(Cpu cpu) {
    return cpu == ARM9 ? mmu_arm9Io : mmu_arm7Io;
}

extern u8 mmu_memory[mmu_arm9Io.End()];

// Told the offset of a watched halfword that is being written. The halfword is no longer watched.
using WriteWatcher = void (*)(u32 offset);

// Forgets what was watched, and names who is told from now on.
void mmu_resetWatch(WriteWatcher watcher);

// Watches the halfwords of `size` bytes from the even `offset` on, all below mmu_executableSize.
void mmu_watch(u32 offset, u32 size);

// One bit for each halfword, so one byte for each line of 16 bytes. A store to a line without code costs one test.
inline constexpr u32 mmu_watchLineSize = 16;
extern u8 mmu_watchedHalfwords[sizeof mmu_memory / mmu_watchLineSize + 1];
void mmu_noteWriteNearCode(u32 offset, u32 size);

template <typename T>
inline T Memory::Load(u32 address) const {
    return loadLE<T>(mmu_memory + OffsetOf<T>(address));
}

template <typename T>
inline void Memory::Store(u32 address, std::type_identity_t<T> value) const {
    const u32 offset = OffsetOf<T>(address);
    storeLE<T>(mmu_memory + offset, value);
    if (mmu_watchedHalfwords[offset / mmu_watchLineSize] != 0) [[unlikely]]
        mmu_noteWriteNearCode(offset, sizeof(T));
}

inline std::span<const u8> Memory::View() const {
    return {mmu_memory + start, size};
}

} // namespace kazo::nds
