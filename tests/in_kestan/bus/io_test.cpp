// The registers: the multiplier and divider, the interrupt flags, the picture unit's ports and the work-RAM port.

#include "console.h"
#include "in_kestan/bus/ppu.h"
#include "in_kestan/cpu/cpu.h"
#include "in_kestan/snes_settings.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

// Drives the memory-mapped registers through the bus and compares what they read back, or the
// state structs behind them. Every test starts from a freshly loaded default cartridge; some then
// set a latch, flag or colour directly where the registers alone would not produce it. The bus
// calls take the value first and the address second. Paired registers are written in hardware
// order, since the last write of a group starts the operation or completes the word.
class IoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Load(Cartridge{});
        // Must follow Load, because reading the reset vector leaves its high byte on the bus.
        busLatch = 0;
    }
};

// C++ does not fix which operand of | is read first, so use this only on registers whose reads do
// not disturb each other.
u16 Word(u32 address) {
    return static_cast<u16>(mem_read8(address + 1) << 8 | mem_read8(address));
}

TEST_F(IoTest, TheMultiplierGivesSixteenBitProducts) {
    const struct {
        u8 a, b;
        u16 product;
    } cases[] = {{0xFF, 0xFF, 0xFE01}, {0x00, 0x12, 0}, {0x12, 0x34, 0x03A8}, {0x80, 0x02, 0x0100}};
    for (const auto& c : cases) {
        mem_write8(c.a, 0x004202);
        // The second factor starts the multiplication, so it goes last. 0xFF x 0xFF = 65025 =
        // 0xFE01 needs all sixteen bits.
        mem_write8(c.b, 0x004203);
        EXPECT_EQ(Word(0x004216), c.product) << int(c.a) << " x " << int(c.b);
    }
}

TEST_F(IoTest, TheDividerGivesQuotientAndRemainder) {
    const struct {
        u16 dividend;
        u8 divisor;
        u16 quotient, remainder;
    } cases[] = {
        {0xFFFF, 0xFF, 0x0101, 0}, {1000, 7, 142, 6}, {5, 9, 0, 5}, {1234, 0, 0xFFFF, 1234}, {0, 0, 0xFFFF, 0},
    };
    for (const auto& c : cases) {
        mem_write8(static_cast<u8>(c.dividend), 0x004204);
        mem_write8(static_cast<u8>(c.dividend >> 8), 0x004205);
        // Writing the divisor starts the division. 1000 / 7 leaves 142 and 6; a zero divisor gives
        // 0xFFFF and returns the dividend as the remainder, in the register that also holds
        // products.
        mem_write8(c.divisor, 0x004206);
        EXPECT_EQ(Word(0x004214), c.quotient) << c.dividend << " / " << int(c.divisor);
        EXPECT_EQ(Word(0x004216), c.remainder) << c.dividend << " / " << int(c.divisor);
    }
}

TEST_F(IoTest, ReadingTheTimerFlagClearsIt) {
    snesCpu.irqRequested = 1;
    EXPECT_EQ(mem_read8(0x004211), 0x80);
    EXPECT_EQ(mem_read8(0x004211), 0x00);
    snesCpu.irqRequested = 1;
    mem_write8(0x30, 0x004200);
    mem_write8(0x00, 0x004200);
    EXPECT_EQ(snesCpu.irqRequested, 0) << "disabling both timers lowers the line";
}

TEST_F(IoTest, StatusRegistersIgnoreWrites) {
    mem_write8(0x12, 0x004214);
    mem_write8(0x34, 0x004210);
    EXPECT_EQ(mem_read8(0x004214), 0);
    mem_write8(0x5A, 0x004201);
    EXPECT_EQ(mem_read8(0x004213), 0x5A) << "the I/O port reads back";
    EXPECT_EQ(mem_read8(0x004016), busLatch) << "no joypads";
}

// The first factor is 0x1000, written low byte first; the second is the last byte written, 0xFF,
// taken as -1. The product -4096 is 0xFFF000 in 24 bits, where an unsigned multiply would end in
// 0x0F.
TEST_F(IoTest, TheModeSevenMultiplierIsSigned) {
    mem_write8(0x00, 0x00211B);
    mem_write8(0x10, 0x00211B);
    mem_write8(0x00, 0x00211C);
    mem_write8(0xFF, 0x00211C);
    EXPECT_EQ(mem_read8(0x002134), 0x00);
    EXPECT_EQ(mem_read8(0x002135), 0xF0);
    EXPECT_EQ(mem_read8(0x002136), 0xFF);
    EXPECT_EQ(snesPpu.ppuLatch1, 0xFF);
}

TEST_F(IoTest, ColourDataReadsInPairs) {
    mem_write8(0x09, 0x002121);
    snesPpu.ppuLatch2 = 0x80;
    // The reset palette: colour 9 has red 4 and green 4.
    EXPECT_EQ(mem_read8(0x00213B), 0x84);
    EXPECT_EQ(mem_read8(0x00213B), 0x80) << "bit 7 is the open bus, which the low byte left set";
    EXPECT_EQ(snesPpu.cgAddress, 10);
    snesPpu.cgData[10] = 0x7C1F;
    // Bit 7 is set here on purpose: the low byte 0x1F must replace it in the latch, so the high
    // byte reads 0x7C and not 0xFC.
    snesPpu.ppuLatch2 = 0x80;
    EXPECT_EQ(mem_read8(0x00213B), 0x1F);
    EXPECT_EQ(mem_read8(0x00213B), 0x7C);
}

TEST_F(IoTest, VideoRamStepsAfterTheChosenByte) {
    mem_write8(0x80, 0x002115);
    mem_write8(0x10, 0x002116);
    mem_write8(0x00, 0x002117);
    // Word address 0x10 is byte 0x20, and this port writes the high half, 0x21. Mode 0x80 steps
    // one word after each high byte.
    mem_write8(0xAA, 0x002119);
    mem_write8(0xBB, 0x002119);
    EXPECT_EQ(snesMemory.vram[0x21], 0xAA);
    EXPECT_EQ(snesMemory.vram[0x23], 0xBB);
    EXPECT_EQ(snesPpu.vramAddress, 0x12);

    // Read back through the prefetch latch, with steps of 32 words after the low byte.
    mem_write8(0x01, 0x002115);
    // Setting the address fills the latch with 0xAA00. Reading the high byte does not step; the
    // low byte does, from 0x10 to 0x30.
    mem_write8(0x10, 0x002116);
    EXPECT_EQ(mem_read8(0x00213A), 0xAA);
    EXPECT_EQ(mem_read8(0x002139), 0x00);
    EXPECT_EQ(snesPpu.vramAddress, 0x30);
}

TEST_F(IoTest, OamTakesWordsInTheLowTableAndBytesInTheHighOne) {
    mem_write8(0x00, 0x002102);
    mem_write8(0x00, 0x002103);
    mem_write8(0x11, 0x002104);
    EXPECT_EQ(snesPpu.oamData[0], 0) << "the low byte waits for its pair";
    mem_write8(0x22, 0x002104);
    EXPECT_EQ(snesPpu.oamData[0], 0x11);
    EXPECT_EQ(snesPpu.oamData[1], 0x22);
    mem_write8(0x03, 0x002102);
    // Word address 0x103 is byte 518, entry 6 of the high table, where a single byte is stored at
    // once.
    mem_write8(0x01, 0x002103);
    mem_write8(0x33, 0x002104);
    EXPECT_EQ(snesPpu.oamData[512 + 6], 0x33);
    mem_write8(0x00, 0x002102);
    mem_write8(0x00, 0x002103);
    EXPECT_EQ(mem_read8(0x002138), 0x11);
    EXPECT_EQ(mem_read8(0x002138), 0x22);
    EXPECT_EQ(snesPpu.oamAddr, 1);
}

TEST_F(IoTest, TheWorkRamPortWraps) {
    mem_write8(0xFF, 0x002181);
    mem_write8(0xFF, 0x002182);
    mem_write8(0x01, 0x002183);
    mem_write8(0x12, 0x002180);
    // The address has 17 bits, so the step after 0x1FFFF returns to 0.
    mem_write8(0x34, 0x002180);
    EXPECT_EQ(snesMemory.ram[0x1FFFF], 0x12);
    EXPECT_EQ(snesMemory.ram[0x00000], 0x34);
    mem_write8(0xFF, 0x002181);
    mem_write8(0xFF, 0x002182);
    mem_write8(0x01, 0x002183);
    EXPECT_EQ(mem_read8(0x002180), 0x12);
    EXPECT_EQ(mem_read8(0x002180), 0x34);
}

TEST_F(IoTest, ThePictureUnitsReportTheirVersionsAndRegion) {
    EXPECT_EQ(mem_read8(0x00213E) & 0x0F, 1);
    EXPECT_EQ(mem_read8(0x00213F) & 0x1F, 3);
    Load(Cartridge{.region = 2});
    EXPECT_EQ(mem_read8(0x00213F) & 0x1F, 0x13);
}

TEST_F(IoTest, SoundPortsRepeatThroughTheirRange) {
    // Four ports repeat, so the low two address bits choose: 0x75 gives 1 and 0x7E gives 2.
    mem_write8(0x77, 0x002175);
    ASSERT_EQ(portWrites.size(), 1u);
    EXPECT_EQ(portWrites[0].port, 1u);
    mem_read8(0x00217E);
    EXPECT_EQ(portReads, std::vector<u32>{2});
}

} // namespace
} // namespace kazo::snes::testing
