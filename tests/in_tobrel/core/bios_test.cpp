// The BIOS calls, each on a machine whose processors are halted, with what a guest would pass them.

#include "common/ds_sound_tables.h"
#include "fixtures/twosf/running_ds.h"
#include "in_tobrel/core/bios/arithmetic_calls.h"
#include "in_tobrel/core/bios/bios.h"
#include "in_tobrel/core/system.h"

#include <numeric>

#include <gtest/gtest.h>

namespace kazo::nds {
namespace {

constexpr u32 source = 0x02300000;
constexpr u32 destination = 0x02340000;

class BiosTest : public testing::Test {
protected:
    u32 Call(Cpu cpu, u32 number, std::initializer_list<u32> arguments) {
        std::ranges::copy(arguments, armcpu(cpu).R.begin());
        return (*(cpu == ARM9 ? &bios_swiTableArm9 : &bios_swiTableArm7))[number]();
    }

    void Place(u32 address, std::initializer_list<u8> bytes) {
        for (const u8 byte : bytes)
            mmu_mainRam.Store<u8>(address++, byte);
    }

    Bytes Read(u32 address, u32 size) {
        Bytes bytes(size);
        for (u8& byte : bytes)
            byte = mmu_mainRam.Load<u8>(address++);
        return bytes;
    }

    const u32 (&R)[16] = reinterpret_cast<const u32 (&)[16]>(armcpu_arm9.R);
    fixtures::RunningDs ds;
};

TEST_F(BiosTest, DivisionIsSignedAndTheMostNegativeNumberOverMinusOneWraps) {
    struct Case {
        s32 dividend, divisor, quotient, remainder;
    };
    for (const auto& [dividend, divisor, quotient, remainder] : {
             Case{-10, 3, -3, -1},
             Case{10, -3, -3, 1},
             Case{-7, -7, 1, 0},
             Case{INT32_MIN, -1, INT32_MIN, 0},
         }) {
        Call(ARM9, 0x09, {static_cast<u32>(dividend), static_cast<u32>(divisor)});
        EXPECT_EQ(static_cast<s32>(R[0]), quotient) << dividend << " / " << divisor;
        EXPECT_EQ(static_cast<s32>(R[1]), remainder) << dividend << " / " << divisor;
        EXPECT_EQ(R[3], static_cast<u32>(std::abs(s64{quotient})));
    }
}

TEST_F(BiosTest, TheSquareRootIsTheFloorRoot) {
    for (const auto& [value, root] :
         {std::pair<u32, u32>{37748736, 6144}, {37748735, 6143}, {0xFFFFFFFF, 65535}, {0, 0}, {3, 1}, {4, 2}}) {
        Call(ARM9, 0x0D, {value});
        EXPECT_EQ(R[0], root) << value;
    }
}

TEST_F(BiosTest, Crc16IsTheModbusCrcOfTheHalfwordsRead) {
    // The check value of that CRC over "123456789" and a zero byte, from 0xFFFF.
    Place(source, {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0});
    Call(ARM9, 0x0E, {0xFFFF, source, 10});
    EXPECT_EQ(R[0], 0xD60Au);
    EXPECT_EQ(R[3], 0x0039u);
}

TEST_F(BiosTest, TheSoundTablesHaveTheirSums) {
    const auto sum = [](const auto& table) { return std::accumulate(table.begin(), table.end(), u64{0}); };
    EXPECT_EQ(sum(bios_sineTable), 1'318'597u);
    EXPECT_EQ(sum(pitchTable), 22'248'808u);
    EXPECT_EQ(sum(volumeTable), 30'610u);

    Call(ARM7, 0x1A, {16});
    EXPECT_EQ(armcpu_arm7.R[0], bios_sineTable[16]);
    Call(ARM7, 0x1C, {723});
    EXPECT_EQ(armcpu_arm7.R[0], volumeTable[723]);
    // Out of the table, the argument stays.
    Call(ARM7, 0x1B, {768});
    EXPECT_EQ(armcpu_arm7.R[0], 768u);
}

TEST_F(BiosTest, TheExpansionsUnpackWhatTheirHeadersSay) {
    struct Case {
        const char* name;
        u32 number;
        std::initializer_list<u8> packed;
        std::string unpacked;
    };
    const Case cases[] = {
        // Three literals, a copy of six from three back, a literal.
        {"LZ77", 0x11, {0x10, 10, 0, 0, 0x10, 'A', 'B', 'C', 0x30, 0x02, 'X'}, "ABCABCABCX"},
        // A run of five, then one literal byte.
        {"run length", 0x14, {0x30, 6, 0, 0, 0x82, 'A', 0x00, 'B'}, "AAAAAB"},
        // The size is in bits 8-31 of the header.
        {"byte differences", 0x16, {0x81, 5, 0, 0, 1, 1, 1, 0xFF, 3}, "\x01\x02\x03\x02\x05"},
        // A root whose two children are the values A and B, then the bits 0110 from the top of a word.
        {"Huffman", 0x13, {0x28, 4, 0, 0, 0x01, 0xC0, 'A', 'B', 0, 0, 0, 0x60}, "ABBA"},
    };
    for (const Case& c : cases) {
        Place(source, c.packed);
        Place(destination, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
        Call(ARM9, c.number, {source, destination});
        const Bytes result = Read(destination, c.unpacked.size() + 1);
        EXPECT_EQ(std::string(result.begin(), result.end() - 1), c.unpacked) << c.name;
        EXPECT_EQ(result.back(), 0xEE) << c.name << " wrote past its size";
    }
}

// The walk only moves on through memory, so a tree has no values if no byte of main RAM marks one.
TEST_F(BiosTest, AHuffmanTreeWithoutValuesStopsTheMachine) {
    std::fill_n(mmu_memory + mmu_mainRam.start, mmu_mainRam.size, 0x3E);
    Place(source, {0x28, 4, 0, 0, 0x01, 0x00, 0x00, 0x00});
    Call(ARM9, 0x13, {source, destination});
    EXPECT_FALSE(nds_executing);
    EXPECT_EQ(mmu_mainRam.Load<u8>(destination), 0x3E);
}

TEST_F(BiosTest, CpuSetCopiesAndFills) {
    Place(source, {1, 2, 3, 4, 5, 6, 7, 8});
    // Two halfwords copied.
    Call(ARM9, 0x0B, {source, destination, 2});
    EXPECT_EQ(Read(destination, 6), (Bytes{1, 2, 3, 4, 0, 0}));
    // Three words filled with the first.
    Call(ARM9, 0x0B, {source, destination, 3 | 1u << 24 | 1u << 26});
    EXPECT_EQ(Read(destination, 14), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0}));
}

} // namespace
} // namespace kazo::nds
