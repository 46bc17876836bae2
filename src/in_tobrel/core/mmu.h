// The address spaces of the two processors, and what an access costs. Addresses are decoded on bits 27-0 and forced
// to the alignment of T, which is u8, u16 or u32. No access fails: there are no caches, aborts or permissions.
#pragma once

#include "common/bits.h"
#include "in_tobrel/core/memory.h"

namespace kazo::nds {

// Bits 27-24 of an address.
enum class Region : u32 { Low = 0, MainRam = 2, Wram = 3, Io = 4, Palette = 5, Vram = 6, Oam = 7, High = 0xF };

constexpr Region mmu_regionOf(u32 address) {
    return static_cast<Region>(bits<27, 24>(address));
}

// Below main RAM, the ARM9 has its instruction TCM and the ARM7 its BIOS.
inline constexpr u32 mmu_mainRamBase = 0x02000000;

// Where CP15 has put the ARM9's data TCM.
extern u32 mmu_dtcmBase;

inline bool mmu_inDtcm(u32 address) {
    return (address & ~(mmu_dtcm.size - 1)) == mmu_dtcmBase;
}

// The ARM7 has the shared work RAM in the lower half of the region, whatever WRAMCNT says, and its own in the upper.
constexpr Memory mmu_arm7WramAt(u32 address) {
    return bit<23>(address) ? mmu_arm7Wram : mmu_sharedWram;
}

// The memory behind an address, leaving aside the data TCM and the bank windows: the one that code is fetched from.
Memory mmu_memoryAt(Cpu cpu, u32 address);

// The full decode. It knows nothing of the data TCM.
template <Cpu cpu, typename T>
T mmu_read(u32 address);

template <Cpu cpu, typename T>
void mmu_write(u32 address, std::type_identity_t<T> value);

// An access on the bus, with the memories that programs live in decided on the spot.
template <Cpu cpu, typename T>
inline T mmu_busRead(u32 address) {
    if (mmu_regionOf(address) == Region::MainRam)
        return mmu_mainRam.Load<T>(address);
    if (cpu == ARM7 && mmu_regionOf(address) == Region::Wram)
        return mmu_arm7WramAt(address).Load<T>(address);
    return mmu_read<cpu, T>(address);
}

template <Cpu cpu, typename T>
inline void mmu_busWrite(u32 address, std::type_identity_t<T> value) {
    if (mmu_regionOf(address) == Region::MainRam)
        mmu_mainRam.Store<T>(address, value);
    else if (cpu == ARM7 && mmu_regionOf(address) == Region::Wram)
        mmu_arm7WramAt(address).Store<T>(address, value);
    else
        mmu_write<cpu, T>(address, value);
}

// A processor's own data access. The data TCM hides whatever is under it.
template <Cpu cpu, typename T>
inline T mmu_fastRead(u32 address) {
    if (cpu == ARM9 && mmu_inDtcm(address))
        return mmu_dtcm.Load<T>(address);
    return mmu_busRead<cpu, T>(address);
}

template <Cpu cpu, typename T>
inline void mmu_fastWrite(u32 address, std::type_identity_t<T> value) {
    if (cpu == ARM9 && mmu_inDtcm(address))
        mmu_dtcm.Store<T>(address, value);
    else
        mmu_busWrite<cpu, T>(address, value);
}

template <Cpu cpu, typename T>
inline T mmu_fetch(u32 address) {
    if (cpu == ARM9 && address < mmu_mainRamBase)
        return mmu_itcm.Load<T>(address);
    return mmu_busRead<cpu, T>(address);
}

// Where a processor fetches code straight from a memory: a page of 8 MB of the address space, by address bits 31-23,
// that is one memory and where reading does nothing but read.
struct CodeWindow {
    // Address bits 31-23 are never this.
    static constexpr u32 noPage = ~0u;

    // Sixteen bytes without padding, so that a copy is two words.
    const u8* bytes = nullptr;
    u32 page = noPage;
    u32 mask = 0;

    bool Holds(u32 address) const { return address >> 23 == page; }

    template <typename T>
    T Load(u32 address) const {
        return loadLE<T>(bytes + (address & mask & ~u32{sizeof(T) - 1}));
    }
};

// No window for the memories that reading can change, or that are not one memory. Nor for the ARM7's BIOS through a
// mirror with any of bits 31-28 set: it is readable only from below 0x4000, so it reads all ones there.
template <Cpu cpu>
CodeWindow mmu_codeWindow(u32 address) {
    const Memory memory = mmu_memoryAt(cpu, address);
    const bool guardedBios = cpu == ARM7 && mmu_regionOf(address) == Region::Low && bits<31, 28>(address) != 0;
    if (memory.End() > mmu_executableSize || guardedBios)
        return {};
    return {mmu_memory + memory.start, address >> 23, memory.size - 1};
}

// mmu_fetch, through the window of the code that was fetched last.
template <Cpu cpu, typename T>
inline T mmu_fetchThrough(CodeWindow& window, u32 address) {
    if (!window.Holds(address)) [[unlikely]] {
        window = mmu_codeWindow<cpu>(address);
        if (!window.Holds(address))
            return mmu_fetch<cpu, T>(address);
    }
    return window.Load<T>(address);
}

// The TCMs are inside the ARM9, where its DMA controllers cannot reach them.
template <Cpu cpu>
inline bool mmu_hiddenFromDma(u32 address) {
    return cpu == ARM9 && (address < mmu_mainRamBase || mmu_inDtcm(address));
}

template <Cpu cpu, typename T>
inline T mmu_dmaRead(u32 address) {
    return mmu_hiddenFromDma<cpu>(address) ? 0 : mmu_busRead<cpu, T>(address);
}

template <Cpu cpu, typename T>
inline void mmu_dmaWrite(u32 address, std::type_identity_t<T> value) {
    if (!mmu_hiddenFromDma<cpu>(address))
        mmu_busWrite<cpu, T>(address, value);
}

// In the processor's own cycles, by processor, narrow or 32-bit access, and region. Reads and writes cost the same.
inline constexpr u8 mmu_accessTimes[cpuCount][2][16] = {
    {{1, 1, 2, 2, 2, 2, 2, 2, 16, 16, 16, 2, 2, 2, 2, 2}, {1, 1, 4, 2, 2, 4, 4, 2, 32, 32, 32, 2, 2, 2, 2, 2}},
    {{1, 1, 1, 1, 1, 1, 1, 1, 8, 8, 8, 1, 1, 1, 1, 1}, {1, 1, 2, 1, 1, 2, 2, 1, 16, 16, 16, 1, 1, 1, 1, 1}},
};

template <Cpu cpu, typename T>
constexpr u32 mmu_accessTime(u32 address) {
    return mmu_accessTimes[cpu][sizeof(T) == 4][bits<27, 24>(address)];
}

// The ARM9's pipeline works on while it waits for memory; the ARM7 stalls.
template <Cpu cpu>
constexpr u32 mmu_instructionCycles(u32 baseCycles, u32 accessTime) {
    return cpu == ARM9 ? std::max(baseCycles, accessTime) : baseCycles + accessTime;
}

void mmu_init();
// Keeps the two BIOS images. It tells no watcher of what it clears.
void mmu_reset();

} // namespace kazo::nds
