// Loading cartridges: which map the header scores choose, and which byte each address reaches.

#include "console.h"
#include "in_kestan/bus/dma.h"
#include "in_kestan/bus/memory.h"
#include "in_kestan/snes_settings.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

// Checks the memory map by asking the bus for a direct pointer and turning it back into a memory
// and an offset. Each test builds a cartridge image, loads it, and hands ExpectPlaces a table of
// addresses with the place each should reach; others check the header fields, the title fixes or
// the loader's treatment of odd images. The loaded state is global, so every load must replace
// what the previous row left behind. In::Zeros means the shared bank of zeros, and In::Nothing a
// null pointer, as at register addresses.
enum class In { Rom, Ram, Sram, Zeros, Nothing };

// Serves both as the expected row and as the result of Locate. The offset counts only for Rom, Ram
// and Sram; rows for Zeros and Nothing must carry 0, because Locate returns 0 there and the offset
// is compared all the same.
struct Place {
    u32 address;
    In memory;
    u32 offset;
};

// Where the bus finds `address`, as a memory and an offset into it.
Place Locate(u32 address) {
    const u8* byte = mem_directPointer(address);
    const SnesMemory& m = snesMemory;
    if (!byte)
        return {address, In::Nothing, 0};
    // The bound is the allocated room, which can exceed the image size, so padding behind a small
    // image still counts as Rom.
    if (byte >= m.rom && byte < m.rom + m.romRoom)
        return {address, In::Rom, static_cast<u32>(byte - m.rom)};
    // The bank of zeros stands in for many addresses, so the position inside it says nothing and
    // is dropped.
    if (byte >= zeroBank.data() && byte < zeroBank.data() + zeroBank.size())
        return {address, In::Zeros, 0};
    if (byte >= m.ram.get() && byte < m.ram.get() + ramSize)
        return {address, In::Ram, static_cast<u32>(byte - m.ram.get())};
    if (byte >= m.sram.get() && byte < m.sram.get() + sramSize)
        return {address, In::Sram, static_cast<u32>(byte - m.sram.get())};
    // A non-null pointer outside all four memories would be a broken map. The failure is recorded
    // here, since the Nothing returned below could otherwise match an expected row.
    ADD_FAILURE() << "address " << std::hex << address << " reaches no memory";
    return {address, In::Nothing, 0};
}

// Uses EXPECT rather than ASSERT, so one wrong row does not hide those after it; the address in
// each message tells the rows apart.
void ExpectPlaces(std::initializer_list<Place> places) {
    for (const Place& expected : places) {
        const Place found = Locate(expected.address);
        EXPECT_EQ(found.memory, expected.memory) << std::hex << expected.address;
        EXPECT_EQ(found.offset, expected.offset) << std::hex << expected.address;
    }
}

TEST(MemoryMap, LoRomSeesThirtyTwoKilobytesPerBankAndItsMirrors) {
    // Size code 3 means 1 KB << 3 = 8 KB of battery RAM, which is why 0x702000 comes back to
    // offset 0.
    Load(Cartridge{.size = 0x100000, .sramSizeCode = 3});
    EXPECT_TRUE(snesMemory.isLoRom);
    // The ROM offset is (bank & 0x7F) * 0x8000 plus the low 15 address bits, folded into the
    // image. 0x1FC123 gives 0xF8000 + 0x4123 = 0xFC123; 0x418123 gives 0x208123, which folds to
    // 0x8123 in 1 MB.
    ExpectPlaces({
        {0x008000, In::Rom, 0x000000},
        {0x00FFFF, In::Rom, 0x007FFF},
        {0x018000, In::Rom, 0x008000},
        {0x1FC123, In::Rom, 0x0FC123},
        {0x208000, In::Rom, 0x000000}, // 1 MB repeats
        {0x808000, In::Rom, 0x000000},
        {0x400000, In::Rom, 0x000000}, // the lower half of the upper banks sees the same
                                       // slice
        {0x418123, In::Rom, 0x008123},
        {0xC10123, In::Rom, 0x008123},
        {0x000000, In::Ram, 0x0000},
        {0x801FFF, In::Ram, 0x1FFF},
        {0x3F1234, In::Ram, 0x1234},
        {0x7E2000, In::Ram, 0x2000},
        {0x7FFFFF, In::Ram, 0x1FFFF},
        {0x002100, In::Nothing, 0},
        {0x004200, In::Nothing, 0},
        {0x006000, In::Nothing, 0},
        {0x700000, In::Sram, 0x0000},
        {0x701FFF, In::Sram, 0x1FFF},
        {0x702000, In::Sram, 0x0000}, // 8 KB repeats
        {0xF00123, In::Sram, 0x0123},
    });
}

TEST(MemoryMap, HiRomSeesWholeBanksAndBatteryRamInTheSystemBanks) {
    Load(Cartridge{.size = 0x100000, .hiRom = true, .mapMode = 0x21, .sramSizeCode = 5});
    EXPECT_TRUE(snesMemory.isHiRom);
    // Here the low six bank bits and the full 16-bit address form the offset, so 0xD00000 is
    // 0x100000 and folds to 0. Battery RAM shows in 8 KB windows from bank 0x20 on: bank 0x21
    // starts at 0x2000, while bank 0 has none.
    ExpectPlaces({
        {0xC00000, In::Rom, 0x000000},
        {0xC12345, In::Rom, 0x012345},
        {0xD00000, In::Rom, 0x000000},
        {0x008000, In::Rom, 0x008000},
        {0x000000, In::Ram, 0x0000},
        {0x018000, In::Rom, 0x018000},
        {0x400000, In::Rom, 0x000000},
        {0x808000, In::Rom, 0x008000},
        {0x206000, In::Sram, 0x0000},
        {0x216000, In::Sram, 0x2000},
        {0xA06001, In::Sram, 0x0001},
        {0x006000, In::Nothing, 0},
    });
}

TEST(MemoryMap, AThreeMegabyteLoRomRepeatsItsLastMegabyte) {
    Load(Cartridge{.size = 0x300000});
    // Bank 0x60 would start at 0x300000, just past the image. Only the last 1 MB part repeats, so
    // it lands on 0x200000 and not on 0.
    ExpectPlaces({
        {0x5F8000, In::Rom, 0x2F8000},
        {0x608000, In::Rom, 0x200000},
        {0x618000, In::Rom, 0x208000},
        {0xFF8000, In::Rom, 0x2F8000},
    });
}

TEST(MemoryMap, AnExtendedHiRomStoredWithItsLargePartFirst) {
    Load(Cartridge{.size = 0x600000, .hiRom = true, .mapMode = 0x25, .headerPart = 0x400000});
    EXPECT_TRUE(snesMemory.isHiRom);
    EXPECT_EQ(snesMemory.romLayout, ROM_EXTENDED_UPPER_FIRST);
    EXPECT_STREQ(snesMemory.cartTitle, "BUS TEST");
    // Banks 0xC0 and up show the first 4 MB, and banks below 0x80 the part behind it. 0x3F8000
    // asks for 0x400000 + 0x3F8000 = 0x7F8000, beyond 6 MB, and the last 2 MB part repeats to give
    // 0x5F8000.
    ExpectPlaces({
        {0xC00000, In::Rom, 0x000000},
        {0xFF1234, In::Rom, 0x3F1234},
        {0x008000, In::Rom, 0x408000},
        {0x400000, In::Rom, 0x400000},
        {0x3F8000, In::Rom, 0x5F8000},
        {0x808000, In::Rom, 0x008000},
    });
    // The reset vector is read in bank 0, so it comes from the part at 0x400000, where this image
    // has its header.
    EXPECT_EQ(snesRegs.PC(), 0x8000);
}

// The largest power of two stays in place and the remainder repeats behind it. For 0x180000 and
// position 0x1C0000, taking off the first megabyte leaves 0xC0000, which is 0x40000 modulo the 512
// KB remainder, hence 0x140000. An empty image must give 0 for every position.
TEST(MemoryMap, FoldingRepeatsTheLastPowerOfTwoPart) {
    const struct {
        u32 size, position, folded;
    } cases[] = {
        {0, 0x1234, 0},
        {0x100000, 0x0FFFFF, 0x0FFFFF},
        {0x100000, 0x100000, 0},
        {0x300000, 0x300000, 0x200000},
        {0x300000, 0x3F8000, 0x2F8000},
        {0x180000, 0x1C0000, 0x140000},
        {0x600000, 0x7F0000, 0x5F0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mem_foldOffset(c.size, c.position), c.folded) << std::hex << c.size << " " << c.position;
}

TEST(MemoryMap, TheScoresChooseTheMapThatTheHeaderBelongsTo) {
    const struct {
        Cartridge cartridge;
        bool hiRom;
    } cases[] = {
        {Cartridge{.size = 0x8000}, false},
        {Cartridge{.size = 0x8000, .mapMode = 0x30}, false},
        {Cartridge{.size = 0x10000, .hiRom = true, .mapMode = 0x21}, true},
        {Cartridge{.size = 0x40000, .hiRom = true, .mapMode = 0x31}, true},
        {Cartridge{.size = 0x40000, .mapMode = 0x20}, false},
    };
    for (const auto& c : cases) {
        // The rows include the smallest image of each kind. At 32 KB there is no room for a header
        // at 0xFFC0, so only the LoROM place can win.
        Load(c.cartridge);
        EXPECT_EQ(snesMemory.isHiRom, c.hiRom) << c.cartridge.size << " " << int(c.cartridge.mapMode);
        // Since isLoRom must differ from the expected HiROM answer, exactly one of the two flags
        // is set.
        EXPECT_NE(snesMemory.isLoRom, c.hiRom);
        EXPECT_EQ(snesRegs.PC(), 0x8000) << "the reset vector is read through the chosen map";
    }
}

TEST(MemoryMap, ACopierHeaderIsRemoved) {
    const Bytes plain = Cartridge{.size = 0x100000}.Build();
    Bytes withHeader(512 + plain.size(), 0);
    withHeader[0] = 0x80; // a copier's size field
    std::copy(plain.begin(), plain.end(), withHeader.begin() + 512);
    Load(withHeader);
    EXPECT_EQ(snesMemory.romSize, 0x100000u);
    // Equality from the first byte on shows that the image was moved down by 512 bytes, and not
    // merely measured without them.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), snesMemory.rom));
    EXPECT_STREQ(snesMemory.cartTitle, "BUS TEST");
}

TEST(MemoryMap, AnInterleavedHiRomIsRestored) {
    const Bytes linear = Cartridge{.size = 0x100000, .hiRom = true, .mapMode = 0x21}.Build();
    // Stored with the upper 32 KB of every 64 KB in the first half of the image.
    constexpr u32 half = 0x8000;
    // 1 MB gives n = 16 banks. For i = 1 the upper half at 0x18000 goes to 0x8000, and the lower
    // half at 0x10000 goes to 17 * 0x8000 = 0x88000. The header thereby moves from 0xFFC0 to
    // 0x7FC0, where a LoROM header would be, though its map mode still says HiROM.
    const u32 n = linear.size() / (2 * half);
    Bytes interleaved(linear.size());
    for (u32 i = 0; i < n; ++i) {
        std::copy_n(linear.begin() + (2 * i + 1) * half, half, interleaved.begin() + i * half);
        std::copy_n(linear.begin() + 2 * i * half, half, interleaved.begin() + (n + i) * half);
    }
    Load(interleaved);
    EXPECT_TRUE(snesMemory.isHiRom);
    EXPECT_TRUE(std::equal(linear.begin(), linear.end(), snesMemory.rom));
}

// Trailing spaces go, inner ones stay, and a byte outside ASCII becomes an underscore. The
// 21-letter title fills its whole field, so the copy has to supply the terminator itself.
TEST(MemoryMap, TheTitleIsTrimmedAndCleaned) {
    const struct {
        std::string title;
        u8 mapMode;
        const char* shown;
    } cases[] = {
        {"TWENTY ONE CHARS     ", 0x20, "TWENTY ONE CHARS"},
        {"ABCDEFGHIJKLMNOPQRSTU", 0x20, "ABCDEFGHIJKLMNOPQRSTU"},
        {"SOUND\x80TEST", 0x20, "SOUND_TEST"},
    };
    for (const auto& c : cases) {
        Load(Cartridge{.mapMode = c.mapMode, .title = c.title});
        EXPECT_STREQ(snesMemory.cartTitle, c.shown);
    }
    // The code is a field of its own and does not follow the titles.
    EXPECT_STREQ(snesMemory.cartCode, "BUST");
}

// The mask is (0x400 << code) - 1, so code 1 gives 0x7FF. Code 0 means no RAM and a mask of 0, and
// code 9 is held at 128 KB. Regions 2 and 12 are the ends of a PAL range; 1 and 13 lie just
// outside it.
TEST(MemoryMap, TheHeaderSetsBatteryRamSizeAndRegion) {
    const struct {
        u8 sramSizeCode, region;
        u32 mask;
        bool pal;
        s32 lines;
    } cases[] = {
        {0, 0, 0, false, 262},       {1, 1, 0x7FF, false, 262},    {3, 2, 0x1FFF, true, 312},
        {7, 12, 0x1FFFF, true, 312}, {9, 13, 0x1FFFF, false, 262},
    };
    for (const auto& c : cases) {
        Load(Cartridge{.sramSizeCode = c.sramSizeCode, .region = c.region});
        EXPECT_EQ(snesMemory.sramAddrMask, c.mask) << int(c.sramSizeCode);
        EXPECT_EQ(snesSettings.pal, c.pal) << int(c.region);
        EXPECT_EQ(snesTimings.frameLines, c.lines);
    }
}

TEST(MemoryMap, BatteryRamKeepsWhatIsWrittenAndStaysInside) {
    // The second argument is the saved battery image, here shorter than the 8 KB it is loaded
    // into.
    Load(Cartridge{.sramSizeCode = 3}, Bytes{0x11, 0x22});
    EXPECT_EQ(mem_read8(0x700001), 0x22);
    EXPECT_EQ(mem_read8(0x700002), 0xFF) << "the rest of a saved image is erased";
    mem_write8(0x5A, 0x701234);
    EXPECT_EQ(mem_read8(0x701234), 0x5A);
    // 0x3234 & 0x1FFF is 0x1234, so this reads the byte just written through its mirror.
    EXPECT_EQ(mem_read8(0x703234), 0x5A);
    // The word takes the last two bytes of the RAM, offsets 0x1FFE and 0x1FFF, in the last bank
    // before work RAM begins.
    mem_write16(0xBEEF, 0x7D7FFE, noWrap, WRITE_LOW_FIRST);
    EXPECT_EQ(mem_read16(0x7D7FFE, noWrap), 0xBEEF);

    // A size code beyond the largest battery RAM reaches no further than its 128 KB.
    Load(Cartridge{.sramSizeCode = 12});
    // Code 12 would mean 4 MB. Held to 128 KB, this word ends exactly on the last byte, 0x1FFFF.
    mem_write16(0x1234, 0xFF7FFE, noWrap, WRITE_LOW_FIRST);
    EXPECT_EQ(Locate(0xFF7FFF).offset, 0x1FFFFu);
    EXPECT_EQ(mem_read16(0xFF7FFE, noWrap), 0x1234);
}

TEST(MemoryMap, WithoutBatteryRamItsBanksAreRom) {
    Load(Cartridge{.size = 0x400000});
    ExpectPlaces({{0x708000, In::Rom, 0x380000}});
    const u8 before = mem_read8(0x708000);
    // Flipping all bits makes the value differ from the stored one whatever the ROM holds, so a
    // write that got through would show.
    mem_write8(before ^ 0xFF, 0x708000);
    EXPECT_EQ(mem_read8(0x708000), before);
}

TEST(MemoryMap, DoubtfulImagesLoadSafely) {
    // The mark of swapped halves means nothing below 4 MB.
    Load(Cartridge{.size = 0x100000, .mapMode = 0x25});
    EXPECT_TRUE(snesMemory.isLoRom);
    ExpectPlaces({{0x008000, In::Rom, 0}});

    // Whatever lies beyond what a cartridge holds is dropped.
    Bytes huge = Cartridge{.size = 0x100000}.Build();
    huge.resize(0x900000, 0xEA);
    Load(huge);
    EXPECT_EQ(snesMemory.romSize, romCapacity);

    // The unit is initialised before mem_loadRom is called, and an empty image must be refused
    // with false.
    mem_init();
    EXPECT_FALSE(mem_loadRom({}, {}));
}

TEST(MemoryMap, TheRoomFitsTheImageAndBanksPastItReadZeros) {
    const struct {
        Cartridge cartridge;
        u32 room;
        u32 past; // an address whose block lies beyond the image
        u32 inside, offset;
    } cases[] = {
        // Maps of fixed parts, larger than the image. A small one takes the header page and what the copier check
        // reads behind it.
        {Cartridge{.size = 0x8000, .title = "DERBY STALLION 96"}, 0x12000, 0x208000, 0x00FFFF, 0x007FFF},
        {Cartridge{.size = 0x100000, .title = "SOUND NOVEL-TCOOL"}, 0x100000, 0x208000, 0x1F8000, 0x0F8000},
        // Below 6 MB the banks that show the part behind 6 MB have nothing.
        {Cartridge{.size = 0x480000, .headerPart = 0x400000}, 0x480000, 0x400000, 0x008000, 0x400000},
    };
    for (const auto& c : cases) {
        // The first row's map sends bank 0x20 to offset 0x100000, far outside its 32 KB image, so
        // that block must show zeros instead of repeating the ROM.
        Load(c.cartridge);
        EXPECT_EQ(snesMemory.romRoom, c.room) << std::hex << c.cartridge.size;
        ExpectPlaces({{c.past, In::Zeros, 0}, {c.inside, In::Rom, c.offset}});
        EXPECT_EQ(mem_read8(c.past), 0);
        EXPECT_EQ(mem_read16(c.past & ~1u, noWrap), 0);
    }

    // The bank registers may show a megabyte that the image does not have.
    Load(Cartridge{.size = 0x100000, .mapMode = 0x32, .cartType = 0x43});
    // The value picks a megabyte for banks 0xF0 to 0xFF. Number 7 starts at 0x700000, beyond this
    // 1 MB image, and is not folded; the window at 0xC0 keeps megabyte 0.
    mem_write8(7, 0x004807);
    ExpectPlaces({{0xF00000, In::Zeros, 0}, {0xC12345, In::Rom, 0x012345}});
    EXPECT_EQ(mem_read8(0xF01234), 0);
}

TEST(MemoryMap, SomeTitlesHaveMapsOfTheirOwn) {
    // The plain LoROM rule would put bank 0x80 back at offset 0; this map gives it the third
    // megabyte, and battery RAM appears in the upper half of bank 0x70.
    Load(Cartridge{.size = 0x400000, .sramSizeCode = 5, .title = "DERBY STALLION 96"});
    ExpectPlaces({
        {0x1F8000, In::Rom, 0x0F8000},
        {0x208000, In::Rom, 0x100000},
        {0x808000, In::Rom, 0x200000},
        {0xA08000, In::Rom, 0x100000},
        {0x708000, In::Sram, 0x0000},
    });
    // Size code 5 alone would give 32 KB. The title's map reaches 128 KB instead, ending at
    // 0x737FFF, with nothing mapped directly behind it.
    Load(Cartridge{.size = 0x100000, .sramSizeCode = 5, .title = "THOROUGHBRED BREEDER3"});
    ExpectPlaces({
        {0x700000, In::Sram, 0x00000},
        {0x718001, In::Sram, 0x10001},
        {0x730000, In::Sram, 0x18000},
        {0x737FFF, In::Sram, 0x1FFFF},
        {0x738000, In::Nothing, 0},
    });
}

// A fix needs the whole title, so a longer name that begins the same gets none. Plain values after
// a fixed row also show that each load clears the previous title's settings: the tempo returns
// from 3 to 0, the resume time from 20 to 18, and the OAM fix to false.
TEST(MemoryMap, SomeTitlesGetFixes) {
    const struct {
        const char* title;
        s32 tempo, dmaResume;
        u32 sramMask;
        bool oamFix;
    } cases[] = {
        {"BUS TEST", 0, 18, 0x1FFF, false},         {"CIRCUIT USA", 3, 18, 0x1FFF, false},
        {"BATTLE GRANDPRIX", 0, 20, 0x1FFF, false}, {"HITOMI3", 0, 18, 0x7FF, false},
        {"UNIRACERS", 0, 18, 0x1FFF, true},         {"CIRCUIT USA 2", 0, 18, 0x1FFF, false},
    };
    for (const auto& c : cases) {
        Load(Cartridge{.sramSizeCode = 3, .title = c.title});
        EXPECT_EQ(snesTimings.apuTempoTicks, c.tempo) << c.title;
        EXPECT_EQ(snesTimings.dmaResumeCycles, c.dmaResume) << c.title;
        EXPECT_EQ(snesMemory.sramAddrMask, c.sramMask) << c.title;
        EXPECT_EQ(oamHdmaFix, c.oamFix) << c.title;
    }
}

TEST(MemoryMap, TheSdd1BankRegistersMoveMegabytes) {
    Load(Cartridge{.size = 0x400000, .mapMode = 0x32, .cartType = 0x43});
    EXPECT_TRUE(snesSettings.sdd1Rom);
    // Before any register write the four windows show megabytes 0 to 3 in order. Bank 0x60 shows
    // offset 0x8000, not the 0x300000 of the plain LoROM rule.
    ExpectPlaces({{0xC00000, In::Rom, 0}, {0xF12345, In::Rom, 0x312345}, {0x608000, In::Rom, 0x008000}});
    // This register moves only the second window, banks 0xD0 to 0xDF: megabyte 2 starts at
    // 0x200000, so 0xDF1234 becomes 0x2F1234.
    mem_write8(2, 0x004805);
    ExpectPlaces({{0xD00000, In::Rom, 0x200000}, {0xDF1234, In::Rom, 0x2F1234}, {0xC00000, In::Rom, 0}});
}

} // namespace
} // namespace kazo::snes::testing
