/*
 * Routes a guest access to what lies behind its address. Reads and writes first normalise the
 * address, then try the I/O registers, then the GBA slot, and last the memories, where each
 * processor has its own rules. The memory is looked up in a page table built at compile time,
 * which mmu_memoryAt also serves to callers outside. Register writes raise the mark up to which
 * the next init or reset clears.
 */
#include "in_tobrel/core/mmu.h"

#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/io.h"
#include "in_tobrel/core/mmu_banks.h"

#include <algorithm>
#include <array>

namespace kazo::nds {
namespace {

constexpr u32 wirelessBase = 0x04800000;
constexpr u32 gbaSlotBase = 0x08000000;
constexpr u32 gbaSlotEnd = 0x0A010000;
constexpr u32 dtcmBaseAtInit = 0x08000000;
constexpr u32 dtcmBaseAtReset = 0x027C0000;

constexpr Memory arm9MemoryAt(u32 address) {
    if (address < mmu_mainRamBase)
        return mmu_itcm;
    switch (mmu_regionOf(address)) {
    case Region::MainRam: return mmu_mainRam;
    case Region::Wram: return mmu_sharedWram;
    case Region::Io: return mmu_arm9Io;
    case Region::Palette: return mmu_palette;
    case Region::Vram: return mmu_vram;
    case Region::Oam: return mmu_oam;
    case Region::High: return mmu_arm9Bios;
    default: return mmu_scratch;
    }
}

constexpr Memory arm7MemoryAt(u32 address) {
    switch (mmu_regionOf(address)) {
    case Region::Low: return mmu_arm7Bios;
    case Region::MainRam: return mmu_mainRam;
    case Region::Wram: return mmu_arm7WramAt(address);
    case Region::Io: return address < wirelessBase ? mmu_arm7Io : mmu_wireless;
    case Region::Vram: return mmu_vram;
    default: return mmu_scratch;
    }
}

// No memory is decoded more finely than by address bits 27-23.
constexpr auto mmu_pages = [] {
    std::array<std::array<Memory, 32>, cpuCount> pages{};
    for (u32 page = 0; page < pages[ARM9].size(); ++page) {
        // Each page is judged by its lowest address. Page 9 is 0x04800000, so the ARM7's I/O
        // region splits there into registers and wireless memory.
        pages[ARM9][page] = arm9MemoryAt(page << 23);
        pages[ARM7][page] = arm7MemoryAt(page << 23);
    }
    return pages;
}();

// The ARM9's I/O space is 16 MB of which real programs touch a few kilobytes. A reset clears only as far as it has
// been written, so that the rest never takes up the host's memory.
constexpr u32 arm9RegistersEnd = mmu_arm9Io.start + 64 * kilobyte;
u32 writtenEnd = arm9RegistersEnd;

void clearMemoryFrom(u32 offset) {
    // The ARM9's I/O storage is last in the array, so this range takes in every other memory from
    // the offset on.
    std::fill(mmu_memory + offset, mmu_memory + writtenEnd, 0);
    writtenEnd = arm9RegistersEnd;
    mmu_wramControl = 0;
    mmu_resetVramMap();
}

template <typename T>
constexpr u32 normalise(u32 address) {
    // A 32-bit access to 0xF2000003 becomes one to 0x02000000. The range tests below rely on this
    // form.
    return bits<27, 0>(address) & ~u32{sizeof(T) - 1};
}

// Without this test the slot would fall to the scratch word, and reads would return whatever was
// last stored there.
constexpr bool inGbaSlot(u32 address) {
    return gbaSlotBase <= address && address < gbaSlotEnd;
}

template <Cpu cpu>
constexpr bool isRegister(u32 address) {
    return mmu_regionOf(address) == Region::Io && (cpu == ARM9 || address < wirelessBase);
}

// Only byte reads, and only wider writes, go through the ARM9's bank windows. The others see the memories flat.
template <typename T>
T readArm9Memory(u32 address) {
    const std::optional<u32> physical = sizeof(T) == 1 ? mmu_mapAddress(address) : address;
    // The bank windows translate to another guest address, not to an array offset, so the memory
    // is looked up afterwards. A page with no bank reads as 0.
    return physical ? mmu_memoryAt(ARM9, *physical).Load<T>(*physical) : 0;
}

template <typename T>
void writeArm9Memory(u32 address, T value) {
    if (sizeof(T) == 1 && (mmu_regionOf(address) == Region::Palette || mmu_regionOf(address) == Region::Oam))
        return;
    // A wider write to a page with no bank is dropped.
    if (const std::optional<u32> physical = sizeof(T) == 1 ? address : mmu_mapAddress(address))
        mmu_memoryAt(ARM9, *physical).Store<T>(*physical, value);
}

template <typename T>
T readArm7Memory(u32 address) {
    // The BIOS is readable only by code that runs in it.
    if (address < mmu_arm7Bios.size && armcpu_arm7.instructionAddr >= mmu_arm7Bios.size)
        return static_cast<T>(~0u);
    return mmu_memoryAt(ARM7, address).Load<T>(address);
}

template <typename T>
void writeArm7Memory(u32 address, T value) {
    // The subtraction is unsigned, so an address below the window wraps to a huge value and one
    // comparison checks both ends.
    const bool wirelessByte = sizeof(T) == 1 && address - wirelessBase < mmu_wireless.size;
    // Below main RAM lies the ARM7's BIOS, which writes must not change.
    if (address >= mmu_mainRamBase && !wirelessByte)
        mmu_memoryAt(ARM7, address).Store<T>(address, value);
}

} // namespace

u32 mmu_dtcmBase = dtcmBaseAtInit;

Memory mmu_memoryAt(Cpu cpu, u32 address) {
    return mmu_pages[cpu][bits<27, 23>(address)];
}

template <Cpu cpu, typename T>
T mmu_read(u32 address) {
    address = normalise<T>(address);
    if (isRegister<cpu>(address))
        return io_read<cpu, T>(address);
    if (inGbaSlot(address))
        return 0;
    return cpu == ARM9 ? readArm9Memory<T>(address) : readArm7Memory<T>(address);
}

template <Cpu cpu, typename T>
void mmu_write(u32 address, std::type_identity_t<T> value) {
    address = normalise<T>(address);
    if (isRegister<cpu>(address)) {
        // Raises the mark past the last byte written: a word at 0x04100010 on the ARM9 moves it to
        // 0x100014 into the I/O storage. The ARM7's registers lie earlier in the array, so they
        // never move it.
        writtenEnd = std::max<u32>(writtenEnd, mmu_io(cpu).OffsetOf(address) + sizeof(T));
        io_write<cpu, T>(address, value);
    } else if (!inGbaSlot(address)) {
        cpu == ARM9 ? writeArm9Memory(address, value) : writeArm7Memory(address, value);
    }
}

// The header only declares these templates, so other sources link against the instances listed
// here.
template u8 mmu_read<ARM9, u8>(u32);
template u16 mmu_read<ARM9, u16>(u32);
template u32 mmu_read<ARM9, u32>(u32);
template u8 mmu_read<ARM7, u8>(u32);
template u16 mmu_read<ARM7, u16>(u32);
template u32 mmu_read<ARM7, u32>(u32);
template void mmu_write<ARM9, u8>(u32, u8);
template void mmu_write<ARM9, u16>(u32, u16);
template void mmu_write<ARM9, u32>(u32, u32);
template void mmu_write<ARM7, u8>(u32, u8);
template void mmu_write<ARM7, u16>(u32, u16);
template void mmu_write<ARM7, u32>(u32, u32);

// Clears the BIOS images too, so they have to be loaded after this.
void mmu_init() {
    clearMemoryFrom(0);
    mmu_dtcmBase = dtcmBaseAtInit;
}

void mmu_reset() {
    clearMemoryFrom(mmu_arm7Bios.End());
    mmu_dtcmBase = dtcmBaseAtReset;
}

} // namespace kazo::nds
