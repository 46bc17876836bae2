// General DMA and HDMA, driven through their registers, with the sound unit's ports as the B-bus target that
// records what arrives and when.

#include "console.h"
#include "in_kestan/bus/dma.h"
#include "in_kestan/bus/ppu.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

// Bits of the channel's control byte; its low three bits hold the transfer mode.
constexpr u8 toA = 0x80;
constexpr u8 indirect = 0x40;
constexpr u8 decrement = 0x10;
constexpr u8 fixedA = 0x08;

struct Channel {
    u8 control = 0;
    u8 bAddress = 0;
    u32 a = 0; // 24 bits
    u16 count = 0;
    u8 pointerBank = 0;
};

// Fills the eight registers from 0x43x0 in address order, so the order of the bytes below matters.
// Channels lie 16 apart: channel 2 starts at 0x4320.
void Program(u32 c, const Channel& ch) {
    const u32 r = 0x4300 + 16 * c;
    const u8 bytes[] = {ch.control,
                        ch.bAddress,
                        static_cast<u8>(ch.a),
                        static_cast<u8>(ch.a >> 8),
                        static_cast<u8>(ch.a >> 16),
                        static_cast<u8>(ch.count),
                        static_cast<u8>(ch.count >> 8),
                        ch.pointerBank};
    for (u32 i = 0; i < std::size(bytes); ++i)
        mem_write8(bytes[i], r + i);
}

// Reaches the RAM directly, so filling or checking it takes no bus time and leaves the latch
// alone.
u8* Wram(u32 offset) {
    return snesMemory.ram.get() + offset;
}

void PutWram(u32 offset, std::initializer_list<u8> bytes) {
    std::copy(bytes.begin(), bytes.end(), Wram(offset));
}

u16 Count(u32 c) {
    return static_cast<u16>(cpuio_read(0x4306 + 16 * c) << 8 | cpuio_read(0x4305 + 16 * c));
}

u16 AAddress(u32 c) {
    return static_cast<u16>(cpuio_read(0x4303 + 16 * c) << 8 | cpuio_read(0x4302 + 16 * c));
}

// Master cycles of `run`, line ends included.
template <typename F>
s64 Duration(F&& run) {
    // The cycle count starts again at each line end while LineTime grows by whole lines, so only
    // their sum can be subtracted across lines.
    const s64 start = LineTime() + snesCpu.cycles;
    run();
    return LineTime() + snesCpu.cycles - start;
}

// Early in a line, well before the memory refresh, so that a short transfer meets no line event.
void StartOfLine() {
    // The longest transfer timed from here, 16 bytes, takes 6 + 18 + 8 + 128 = 160 cycles, so it
    // ends before cycle 260 of the line.
    ASSERT_TRUE(PassUntil([] { return snesCpu.pendingEvent == EV_DRAW && snesCpu.cycles < 100; }));
}

// HDMA enabled during V-blank starts with the tables of the next frame.
void EnableHdma(u8 channels) {
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 250; }));
    mem_write8(channels, 0x00420C);
    portWrites.clear();
}

class DmaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Load(Cartridge{.size = 0x40000});
        PutWram(0x100, {1, 2, 3, 4, 5, 6, 7, 8});
    }
};

TEST_F(DmaTest, EachModeVisitsItsRegisters) {
    // Ports are offsets from 0x2140. Over eight bytes, modes 5, 6 and 7 visit the same registers
    // as 1, 2 and 3.
    const struct {
        u8 mode;
        std::vector<u32> ports;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}}, {1, {0, 1, 0, 1, 0, 1, 0, 1}}, {2, {0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {0, 0, 1, 1, 0, 0, 1, 1}}, {4, {0, 1, 2, 3, 0, 1, 2, 3}}, {5, {0, 1, 0, 1, 0, 1, 0, 1}},
        {6, {0, 0, 0, 0, 0, 0, 0, 0}}, {7, {0, 0, 1, 1, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        StartOfLine();
        portWrites.clear();
        Program(2, {.control = c.mode, .bAddress = 0x40, .a = 0x7E0100, .count = 8});
        // The enable write, the start-up time, one more byte time, and 8 cycles a byte.
        EXPECT_EQ(Duration([] { mem_write8(0x04, 0x00420B); }), 6 + 18 + 8 + 8 * 8);
        ASSERT_EQ(portWrites.size(), 8u) << int(c.mode);
        for (u32 i = 0; i < 8; ++i) {
            EXPECT_EQ(portWrites[i].port, c.ports[i]) << int(c.mode) << " byte " << i;
            EXPECT_EQ(portWrites[i].value, i + 1);
        }
        EXPECT_EQ(Count(2), 0);
        EXPECT_EQ(AAddress(2), 0x0108);
    }
}

TEST_F(DmaTest, TheAAddressStepsUpDownOrNot) {
    const struct {
        u8 control;
        u32 a;
        std::vector<u8> values;
        u16 end;
    } cases[] = {
        {0, 0x7E0104, {5, 6, 7, 8}, 0x0108},
        {decrement, 0x7E0104, {5, 4, 3, 2}, 0x0100},
        {fixedA, 0x7E0104, {5, 5, 5, 5}, 0x0104},
        {fixedA | decrement, 0x7E0104, {5, 5, 5, 5}, 0x0104},
        // Across the end of a 4 KB block of the ROM.
        {0, 0x00AFFE, {BlockMark(0x2FFE), BlockMark(0x2FFF), BlockMark(0x3000), BlockMark(0x3001)}, 0xB002},
    };
    // Offset 0x104 holds 5, so four steps up read 5 to 8 and end at 0x108, and four down read 5 to
    // 2 and end at 0x100. With both bits set, the fixed address wins over the decrement. In the
    // ROM case the mark changes from 2 * 7 + 1 = 15 to 3 * 7 + 1 = 22 half-way.
    for (const auto& c : cases) {
        portWrites.clear();
        Program(0, {.control = c.control, .bAddress = 0x41, .a = c.a, .count = 4});
        mem_write8(0x01, 0x00420B);
        ASSERT_EQ(portWrites.size(), 4u);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(portWrites[i].value, c.values[i]) << int(c.control) << " byte " << i;
            EXPECT_EQ(portWrites[i].port, 1u);
        }
        EXPECT_EQ(AAddress(0), c.end);
    }
}

TEST_F(DmaTest, BusToMemoryReadsTheRegisters) {
    StartOfLine();
    // Mode 4 towards memory reads four registers in turn. In the expected bytes the high digit is
    // the number of the read, from 1, and the low digit the port: 0x61 is the sixth read, from
    // port 1.
    Program(1, {.control = toA | 4, .bAddress = 0x40, .a = 0x7E0200, .count = 8});
    EXPECT_EQ(Duration([] { mem_write8(0x02, 0x00420B); }), 6 + 18 + 8 + 8 * 8);
    EXPECT_EQ(portReads, (std::vector<u32>{0, 1, 2, 3, 0, 1, 2, 3}));
    // The stand-in answers with the port and the number of the read.
    const u8 expected[] = {0x10, 0x21, 0x32, 0x43, 0x50, 0x61, 0x72, 0x83};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), Wram(0x200)));
}

TEST_F(DmaTest, ACountOfZeroMovesSixtyFourKilobytes) {
    mem_write8(0x00, 0x002181);
    mem_write8(0x00, 0x002182);
    mem_write8(0x00, 0x002183);
    Program(0, {.control = fixedA, .bAddress = 0x80, .a = 0x008000, .count = 0});
    const s64 time = Duration([] { mem_write8(0x01, 0x00420B); });
    // Only a lower bound, since the transfer spans more than 380 lines and the line events add
    // time of their own.
    EXPECT_GE(time, 65536 * 8 + 26);
    // The port's address passes 64 KB without wrapping, so a byte too many would land at 0x10000.
    // The 0x55 there is what untouched work RAM holds.
    EXPECT_EQ(snesPpu.wramAddress, 0x10000u);
    EXPECT_TRUE(std::all_of(Wram(0), Wram(0x10000), [](u8 b) { return b == BlockMark(0); }));
    EXPECT_EQ(*Wram(0x10000), 0x55);
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(AAddress(0), 0x8000);
}

TEST_F(DmaTest, WorkRamCannotReachItsOwnPort) {
    mem_write8(0x00, 0x002181);
    mem_write8(0x03, 0x002182);
    // From bank 0x7E the transfer is dead: only the count and the address move.
    StartOfLine();
    Program(0, {.control = 0, .bAddress = 0x80, .a = 0x7E0100, .count = 16});
    // A dead transfer still takes the full time, 8 cycles for each of its 16 bytes.
    EXPECT_EQ(Duration([] { mem_write8(0x01, 0x00420B); }), 6 + 18 + 8 + 16 * 8);
    EXPECT_EQ(AAddress(0), 0x0110);
    EXPECT_EQ(Count(0), 0);
    // From its mirror in bank 0 the bytes are taken, but the port does not store them.
    Program(0, {.control = 0, .bAddress = 0x80, .a = 0x000100, .count = 8});
    mem_write8(0x01, 0x00420B);
    EXPECT_EQ(AAddress(0), 0x0108);
    // The port's address has not moved either, so nothing was stored and no place was skipped.
    EXPECT_EQ(snesPpu.wramAddress, 0x300u);
    EXPECT_EQ(*Wram(0x300), 0x55);
}

TEST_F(DmaTest, ModeOneFillsVideoRamLowHighLow) {
    // With 0x80 here the address steps after the high byte. The first two bytes fill word 0, and
    // the third goes to the low half of word 1, where the address stays.
    mem_write8(0x80, 0x002115);
    mem_write8(0x00, 0x002116);
    mem_write8(0x00, 0x002117);
    PutWram(0x100, {0xA1, 0xB2, 0xC3});
    Program(0, {.control = 1, .bAddress = 0x18, .a = 0x7E0100, .count = 3});
    mem_write8(0x01, 0x00420B);
    EXPECT_EQ(snesMemory.vram[0], 0xA1);
    EXPECT_EQ(snesMemory.vram[1], 0xB2);
    EXPECT_EQ(snesMemory.vram[2], 0xC3);
    EXPECT_EQ(snesPpu.vramAddress, 1);
}

TEST_F(DmaTest, HdmaFollowsItsTable) {
    const struct {
        const char* what;
        u8 control;
        u32 table;
        std::vector<u8> tableBytes;
        std::vector<PortWrite> writes;
    } cases[] = {
        {"a count, then a repeated count",
         0,
         0x1000,
         {0x03, 0xA1, 0x82, 0xB1, 0xB2, 0x00},
         {{0, 0, 0xA1}, {3, 0, 0xB1}, {4, 0, 0xB2}}},
        {"0x80 is 128 lines", 0, 0x1000, {0x80, 0xC1, 0x01, 0xC2, 0x00}, {{0, 0, 0xC1}, {128, 0, 0xC2}}},
        {"0x81 is one line", 0, 0x1000, {0x81, 0xD1, 0x01, 0xD2, 0x00}, {{0, 0, 0xD1}, {1, 0, 0xD2}}},
        {"two registers", 1, 0x1000, {0x01, 0xE1, 0xE2, 0x00}, {{0, 0, 0xE1}, {0, 1, 0xE2}}},
        {"data across a block end", 0, 0x0FFE, {0x82, 0xF1, 0xF2, 0x00}, {{0, 0, 0xF1}, {1, 0, 0xF2}}},
        {"indirect",
         indirect | 1,
         0x1000,
         {0x82, 0x00, 0x20, 0x00},
         {{0, 0, 0x91}, {0, 1, 0x92}, {1, 0, 0x93}, {1, 1, 0x94}}},
    };
    for (const auto& c : cases) {
        // A new console for each case, so that neither the end flags nor the RAM of the one before
        // can show.
        Load(Cartridge{});
        std::copy(c.tableBytes.begin(), c.tableBytes.end(), Wram(c.table));
        PutWram(0x2000, {0x91, 0x92, 0x93, 0x94});
        Program(3, {.control = c.control, .bAddress = 0x40, .a = 0x7E0000 | c.table, .pointerBank = 0x7E});
        EnableHdma(0x08);
        ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 200; }));
        ASSERT_EQ(portWrites.size(), c.writes.size()) << c.what;
        for (u32 i = 0; i < c.writes.size(); ++i) {
            EXPECT_EQ(portWrites[i].scanline, c.writes[i].scanline) << c.what << " " << i;
            EXPECT_EQ(portWrites[i].port, c.writes[i].port) << c.what << " " << i;
            EXPECT_EQ(portWrites[i].value, c.writes[i].value) << c.what << " " << i;
        }
        // One bit for each channel; 0x08 is channel 3, which has met its zero count.
        EXPECT_EQ(snesPpu.hdmaEnded, 0x08) << c.what;
    }
}

TEST_F(DmaTest, HdmaRunsOnVisibleLinesOnly) {
    const struct {
        u8 overscan;
        u32 lines;
    } cases[] = {{0x00, 225}, {0x04, 240}};
    for (const auto& c : cases) {
        Load(Cartridge{});
        mem_write8(c.overscan, 0x002133);
        // Two blocks of 127 repeated lines, more than the picture has.
        PutWram(0x1000, {0xFF, 0x00, 0x20, 0xFF, 0x00, 0x20, 0x00});
        Program(0, {.control = indirect, .bAddress = 0x40, .a = 0x7E1000, .pointerBank = 0x7E});
        EnableHdma(0x01);
        ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 245; }));
        ASSERT_EQ(portWrites.size(), c.lines);
        EXPECT_EQ(portWrites.back().scanline, static_cast<s32>(c.lines) - 1);
    }
}

TEST_F(DmaTest, AnIndirectTableThatEndsBeforeAHigherChannelSkipsAByte) {
    const struct {
        u8 channels;
        u16 tableEnd;
    } cases[] = {{0x01, 0x1005}, {0x03, 0x1006}};
    for (const auto& c : cases) {
        Load(Cartridge{});
        PutWram(0x1000, {0x01, 0x00, 0x20, 0x00});
        PutWram(0x3000, {0x7F, 0x00, 0x20, 0x00});
        Program(0, {.control = indirect, .bAddress = 0x40, .a = 0x7E1000, .pointerBank = 0x7E});
        Program(1, {.control = indirect, .bAddress = 0x41, .a = 0x7E3000, .pointerBank = 0x7E});
        EnableHdma(c.channels);
        ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 5; }));
        EXPECT_EQ(static_cast<u16>(cpuio_read(0x4309) << 8 | cpuio_read(0x4308)), c.tableEnd);
    }
}

TEST_F(DmaTest, AnSdd1TransferDeliversZeros) {
    Load(Cartridge{.size = 0x400000, .mapMode = 0x32, .cartType = 0x45});
    // Bit 0 asks the chip to serve channel 0. The request lasts for one transfer: the shadow
    // register reads 0 afterwards.
    mem_write8(0x01, 0x004801);
    Program(0, {.control = fixedA, .bAddress = 0x40, .a = 0x008000, .count = 4});
    mem_write8(0x01, 0x00420B);
    ASSERT_EQ(portWrites.size(), 4u);
    for (const PortWrite& write : portWrites)
        EXPECT_EQ(write.value, 0);
    EXPECT_EQ(AAddress(0), 0x8004) << "the address steps although the channel is fixed";
    EXPECT_EQ(snesMemory.regShadow[0x4801], 0);

    // Without the chip's request the same transfer reads the cartridge.
    portWrites.clear();
    // Programmed again because the first transfer used up the count and moved the address. The ROM
    // byte here is BlockMark(0) = 1, which cannot be mistaken for the chip's zeros.
    Program(0, {.control = fixedA, .bAddress = 0x40, .a = 0x008000, .count = 4});
    mem_write8(0x01, 0x00420B);
    ASSERT_EQ(portWrites.size(), 4u);
    EXPECT_EQ(portWrites[0].value, mem_read8(0x008000));
    EXPECT_EQ(AAddress(0), 0x8000);
}

TEST_F(DmaTest, HdmaCutsAGeneralDmaOnItsChannelShort) {
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 5; }));
    Program(0, {.control = 0, .bAddress = 0x80, .a = 0x008000, .count = 0});
    mem_write8(0x01, 0x00420C);
    mem_write8(0x00, 0x002181);
    mem_write8(0x01, 0x00420B);
    // The port's address started at 0, so it now gives the number of bytes moved. At 8 cycles a
    // byte, a line of 1364 cycles has room for at most 170, hence the bound of 200.
    const u32 moved = snesPpu.wramAddress;
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, 200u) << "stopped at the line's HDMA";
    // The registers keep what is left: after 100 bytes, for example, the count would be 0xFF9C and
    // the address 0x8064.
    EXPECT_EQ(Count(0), 0x10000 - moved);
    EXPECT_EQ(AAddress(0), 0x8000 + moved);
    EXPECT_EQ(snesCpu.anyDmaActive, 0);
}

TEST_F(DmaTest, HdmaPointersLastNoLongerThanTheirRegisters) {
    PutWram(0x1000, {0xFF, 0x00, 0x20, 0x00});
    Program(0, {.control = indirect, .bAddress = 0x40, .a = 0x7E1000, .pointerBank = 0x7E});
    EnableHdma(0x01);
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 20; }));
    EXPECT_NE(hdmaPointers[0], nullptr);
    mem_write8(indirect, 0x004300);
    EXPECT_EQ(hdmaPointers[0], nullptr);
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 21; }));
    EXPECT_NE(hdmaPointers[0], nullptr);
    dma_reset();
    EXPECT_EQ(hdmaPointers[0], nullptr);
}

TEST_F(DmaTest, ChannelRegistersReadBack) {
    const struct {
        u32 reg;
        u8 written, read;
    } cases[] = {
        {0xA, 0x00, 0x00}, {0xA, 0x80, 0x80}, {0xA, 0x05, 0x05}, {0xA, 0x85, 0x85}, {0x0, 0xFF, 0xFF},
        {0x0, 0x47, 0x47}, {0x7, 0x12, 0x12}, {0xB, 0x34, 0x34}, {0xF, 0x56, 0x56},
    };
    for (const auto& c : cases) {
        mem_write8(c.written, 0x004350 + c.reg);
        EXPECT_EQ(mem_read8(0x004350 + c.reg), c.read) << std::hex << c.reg << " " << int(c.written);
    }
    mem_write8(0x99, 0x00435C);
    // The latch differs from the 0x99 just written to 0x435C, so the read shows that this register
    // keeps nothing and answers with the open bus.
    busLatch = 0x3C;
    EXPECT_EQ(cpuio_read(0x435C), 0x3C);
    // Channel 6 has not been written since the load, so it still shows its reset value.
    EXPECT_EQ(cpuio_read(0x4361), 0xFF) << "after a reset";
}

} // namespace
} // namespace kazo::snes::testing
