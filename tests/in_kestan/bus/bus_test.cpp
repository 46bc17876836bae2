// The bus: access times, words at block and page ends, open bus, and what a running DMA does to the B bus.

#include "console.h"
#include "in_kestan/cpu/cpu.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

class BusTest : public ::testing::Test {
protected:
    void SetUp() override { Load(Cartridge{.size = 0x40000}); }

    // The master cycles that `access` takes, with no line event in between.
    template <typename F>
    static s32 Cost(F&& access) {
        // Starting each measurement from the same early point keeps a line end, where the cycle
        // count starts again, from spoiling the difference.
        snesCpu.cycles = 100;
        access();
        return snesCpu.cycles - 100;
    }
};

TEST_F(BusTest, EachRegionHasItsAccessTime) {
    const struct {
        u32 address;
        s32 slow, fast;
    } cases[] = {
        {0x008000, 8, 8},   {0x808000, 8, 6},   {0xC00000, 8, 6}, {0x400000, 8, 8}, {0x7E0000, 8, 8},
        {0x000000, 8, 8},   {0x801FFF, 8, 8},   {0x006000, 8, 8}, {0x002100, 6, 6}, {0x003FFF, 6, 6},
        {0x004016, 12, 12}, {0x0041FF, 12, 12}, {0x004200, 6, 6}, {0x005FFF, 6, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cost([&] { mem_read8(c.address); }), c.slow) << std::hex << c.address;
        // The write functions take the value first and the address second. Bit 0 of 0x420D speeds
        // up only the cases at 0x808000 and 0xC00000; the ROM at 0x008000 and 0x400000 stays at 8.
        // The switch goes back to 0 after each case because the next one measures its slow time
        // first.
        mem_write8(1, 0x00420D);
        EXPECT_EQ(Cost([&] { mem_read8(c.address); }), c.fast) << std::hex << c.address;
        mem_write8(0, 0x00420D);
    }
}

TEST_F(BusTest, WordsSplitAtBlockAndPageEnds) {
    u8* const ram = snesMemory.ram.get();
    ram[0x1FFF] = 0x12;
    ram[0x1200] = 0x56;
    ram[0x12FF] = 0x34;
    ram[0x1300] = 0x78;
    ram[0x0000] = 0x9A;
    ram[0xFFFF] = 0xBC;
    ram[0x10000] = 0xDE;

    // Past 0x1FFF lie the registers, which read as the open bus: the low byte just read.
    busLatch = 0;
    // The low 0x12 comes from work RAM through its bank 0 mirror, and the high byte repeats it.
    // Clearing the latch first rules out a leftover value.
    EXPECT_EQ(mem_read16(0x001FFF, noWrap), 0x1212);
    // The same address under two wraps: pageWrap takes the high byte from 0x1200, bankWrap from
    // 0x1300. At 0xFFFF, bankWrap returns to 0x0000 and noWrap goes on into bank 0x7F, which is
    // offset 0x10000 of the RAM.
    EXPECT_EQ(mem_read16(0x7E12FF, pageWrap), 0x5634);
    EXPECT_EQ(mem_read16(0x7E12FF, bankWrap), 0x7834);
    EXPECT_EQ(mem_read16(0x7EFFFF, bankWrap), 0x9ABC);
    EXPECT_EQ(mem_read16(0x7EFFFF, noWrap), 0xDEBC);

    mem_write16(0x4321, 0x7E34FF, pageWrap, WRITE_LOW_FIRST);
    EXPECT_EQ(ram[0x34FF], 0x21);
    EXPECT_EQ(ram[0x3400], 0x43);
    EXPECT_EQ(Cost([] { mem_read16(0x7E1000, noWrap); }), 16);
}

TEST_F(BusTest, UnmappedAndReadOnlyPlacesAreChargedAnyway) {
    const u8 rom = mem_read8(0x008000);
    // Inverting every bit makes sure that a write reaching the ROM would show in the next read.
    EXPECT_EQ(Cost([&] { mem_write8(rom ^ 0xFF, 0x008000); }), 8);
    EXPECT_EQ(mem_read8(0x008000), rom);

    busLatch = 0x5C;
    u8 value = 0;
    EXPECT_EQ(Cost([&] { value = mem_read8(0x006000); }), 8);
    EXPECT_EQ(value, 0x5C);
    EXPECT_EQ(Cost([&] { value = static_cast<u8>(mem_read16(0x006000, noWrap) >> 8); }), 16);
    EXPECT_EQ(value, 0x5C);
    EXPECT_EQ(mem_blockBase(0x006000), nullptr);
    EXPECT_EQ(mem_blockBase(0x002000), nullptr);
}

TEST_F(BusTest, ARunningDmaOwnsTheBBus) {
    busLatch = 0x47;
    // Set by hand, as no transfer runs here. While it is set, accesses cost nothing, even the one
    // to work RAM; reads of the B bus give the latch and writes to it are dropped.
    snesCpu.anyDmaActive = 1;
    u8 value = 0;
    EXPECT_EQ(Cost([&] { value = mem_read8(0x002137); }), 0);
    EXPECT_EQ(value, 0x47);
    EXPECT_EQ(Cost([] { mem_write8(9, 0x002140); }), 0);
    EXPECT_TRUE(portWrites.empty());
    EXPECT_EQ(Cost([] { mem_read8(0x7E0000); }), 0);
    snesCpu.anyDmaActive = 0;
}

TEST_F(BusTest, WordWritesToRegistersKeepTheirOrder) {
    mem_write16(0x2211, 0x002140, noWrap, WRITE_HIGH_FIRST);
    mem_write16(0x4433, 0x002142, noWrap, WRITE_LOW_FIRST);
    ASSERT_EQ(portWrites.size(), 4u);
    // High first sends 0x22 to port 1 before 0x11 goes to port 0; low first sends 0x33 to port 2
    // before 0x44 goes to port 3.
    const u32 ports[] = {1, 0, 2, 3};
    const u8 values[] = {0x22, 0x11, 0x33, 0x44};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(portWrites[i].port, ports[i]);
        EXPECT_EQ(portWrites[i].value, values[i]);
    }
    EXPECT_EQ(Cost([] { mem_write16(0, 0x002140, noWrap, WRITE_LOW_FIRST); }), 12);
}

TEST_F(BusTest, TheCodeBaseFollowsTheProgramCounter) {
    mem_setCodeBase(0x818123);
    EXPECT_EQ(snesRegs.pc24, 0x818123u);
    EXPECT_EQ(cpuExec.pbBase, 0x810000u);
    // The code base is indexed with the 16-bit program counter. Bank 0x81 holds the second 32 KB
    // of the image, so 0x818123 is image offset 0x8000 + 0x123 = 0x8123.
    EXPECT_EQ(snesCpu.codeBase + 0x8123, snesMemory.rom + 0x8123);
    EXPECT_EQ(snesCpu.accessCycles, 8);
    mem_write8(1, 0x00420D);
    EXPECT_EQ(snesCpu.accessCycles, 6) << "the fast-ROM switch applies to the running code at once";
    EXPECT_EQ(snesCpu.accessCyclesTwice, 12);
    mem_setCodeBase(0x004300);
    // Registers cannot be fetched from through a pointer, so there is no base here.
    EXPECT_EQ(snesCpu.codeBase, nullptr);
    EXPECT_EQ(snesCpu.accessCycles, 6);
}

} // namespace
} // namespace kazo::snes::testing
