// ADC and SBC. Decimal mode is checked against plain decimal arithmetic over every valid operand of 8 bits and a
// spread of 16-bit ones, and against the known flag results of the real processor on a few sums; binary mode by the
// published cases.

#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

// What run reads back, and also the form of the expected values in the tables, whose braces follow
// this field order. The accumulator is kept whole even after a byte operation, so callers mask it
// or check its high byte themselves.
struct Result {
    u16 a;
    bool carry, overflow, zero, negative;
};

// ADC # or SBC # with A, the operand and C, in decimal mode and at the given width.
Result run(FlatMachine& machine, bool subtract, bool wide, u16 a, u16 operand, bool carry, Dispatch dispatch) {
    // Three bytes are loaded at either width. With an 8-bit accumulator the instruction is only
    // two bytes long, and the third lies beyond it.
    machine.load(0x7E8000, {static_cast<u8>(subtract ? 0xE9 : 0x69), lowByte(operand), highByte(operand)});
    // Clearing the M bit is what makes the operation 16 bits wide. The E bit is left out, so the
    // processor is in native mode.
    loadRegisters({.a = a,
                   .pb = 0x7E,
                   .pc = 0x8000,
                   .p = static_cast<u16>(flag::D | flag::X | (wide ? 0 : flag::M) | (carry ? flag::C : 0))});
    machine.step(dispatch);
    const u16 p = captureRegisters().p;
    return {snesRegs.A, (p & flag::C) != 0, (p & flag::V) != 0, (p & flag::Z) != 0, (p & flag::N) != 0};
}

// Adds up the digits from the lowest, each times its power of ten: 0x1234 gives 4 + 30 + 200 +
// 1000. Each nibble must be 0 to 9, and 0 gives 0 without entering the loop.
u32 fromBcd(u32 value) {
    u32 result = 0;
    for (u32 scale = 1; value; value >>= 4, scale *= 10)
        result += (value & 0xF) * scale;
    return result;
}

// The inverse of fromBcd: it peels off decimal digits from the lowest and puts each in its own
// nibble, so 1234 becomes 0x1234. Eight digits are the most that fit.
u32 toBcd(u32 value) {
    u32 result = 0;
    for (u32 shift = 0; value; value /= 10, shift += 4)
        result |= (value % 10) << shift;
    return result;
}

// Checks one pair of BCD operands four ways, adding and subtracting with the carry clear and set.
// V is left to DecimalOverflow. A failed ASSERT leaves only this function, so the calling loop
// goes on with the next pair.
void expectDecimal(FlatMachine& machine, bool wide, u32 a, u32 v, Dispatch dispatch) {
    const u32 modulus = wide ? 10000 : 100;
    for (const bool subtract : {false, true}) {
        for (const bool carry : {false, true}) {
            // For bytes, the 0x12 that the caller puts in the high half of A is cut off before the
            // arithmetic.
            const int x = static_cast<int>(fromBcd(wide ? a : a & 0xFF)), y = static_cast<int>(fromBcd(v));
            // SBC takes the carry as "no borrow", so a clear carry subtracts one more: 50 - 20
            // gives 29 with the carry clear.
            const int exact = subtract ? x - y - !carry : x + y + carry;
            // Adding the modulus first keeps the remainder from being negative. The lowest byte
            // difference, 0 - 99 - 1 = -100, becomes 0, and 0 - 1 becomes 99.
            const u32 digits = toBcd(static_cast<u32>((exact + static_cast<int>(modulus)) % static_cast<int>(modulus)));
            const Result r = run(machine, subtract, wide, static_cast<u16>(a), static_cast<u16>(v), carry, dispatch);
            const u16 result = wide ? r.a : r.a & 0xFF;
            ASSERT_EQ(result, digits) << std::hex << a << (subtract ? " - " : " + ") << v << " carry " << carry;
            // The carry after ADC means that the sum reached 100 or 10000. After SBC it means that
            // no borrow was needed, which includes a difference of 0.
            ASSERT_EQ(r.carry, subtract ? exact >= 0 : exact >= static_cast<int>(modulus)) << std::hex << a << ' ' << v;
            ASSERT_EQ(r.zero, digits == 0);
            // N copies the top bit of the BCD result, so it is set from 80 upwards for bytes and
            // from 8000 upwards for words.
            ASSERT_EQ(r.negative, (digits >> (wide ? 15 : 7)) != 0);
            if (!wide) {
                ASSERT_EQ(r.a >> 8, 0x12) << "the high byte of A stays";
            }
        }
    }
}

// All 10,000 pairs, four ways each and through both tables: 80,000 instructions. One machine
// serves them all, since run loads the code and registers afresh each time.
TEST(Arithmetic, DecimalBytesAddAndSubtractAsDecimalNumbers) {
    FlatMachine machine;
    for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
        for (u32 a = 0; a < 100; ++a) {
            for (u32 v = 0; v < 100; ++v)
                expectDecimal(machine, false, 0x1200 | toBcd(a), toBcd(v), dispatch);
        }
    }
}

TEST(Arithmetic, DecimalWordsAddAndSubtractAsDecimalNumbers) {
    FlatMachine machine;
    // Mostly values next to a digit boundary, where a carry or borrow ripples through several
    // digits, as in 999 + 1 or 1000 - 1. They are plain decimal here and become BCD in the call.
    const u32 values[] = {0, 1, 9, 10, 99, 100, 999, 1000, 1234, 4999, 5000, 5001, 8765, 9000, 9998, 9999};
    for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
        for (const u32 a : values) {
            for (const u32 v : values)
                expectDecimal(machine, true, toBcd(a), toBcd(v), dispatch);
        }
    }
}

// V in decimal mode follows the sum before the top digit's adjustment.
TEST(Arithmetic, DecimalOverflow) {
    struct Case {
        bool subtract, wide;
        u16 a, v;
        bool carry;
        Result expected;
    };
    // In 58 + 46 + 1 the low digits carry, and the top digit stands at 0xA before its adjustment.
    // Two positive operands thus gave a negative sum, so V is set, though the final result is
    // 0x05. In 99 + 1 the operands differ in sign, so V stays clear.
    const Case cases[] = {
        {false, false, 0x58, 0x46, true, {0x05, true, true, false, false}},
        {false, false, 0x99, 0x01, false, {0x00, true, false, true, false}},
        {false, false, 0x79, 0x10, false, {0x89, false, true, false, true}},
        {false, true, 0x9999, 0x0001, false, {0x0000, true, false, true, false}},
        {true, true, 0x0000, 0x0001, true, {0x9999, false, false, false, true}},
        {true, false, 0x00, 0x01, true, {0x99, false, false, false, true}},
        {true, false, 0x46, 0x12, true, {0x34, true, false, false, false}},
    };
    FlatMachine machine;
    for (const Case& c : cases) {
        const Result r = run(machine, c.subtract, c.wide, c.a, c.v, c.carry, Dispatch::Fast);
        // The expected value of a byte case is the low byte alone.
        EXPECT_EQ(c.wide ? r.a : r.a & 0xFF, c.expected.a) << std::hex << c.a << ' ' << c.v;
        EXPECT_EQ(r.carry, c.expected.carry) << std::hex << c.a << ' ' << c.v;
        EXPECT_EQ(r.overflow, c.expected.overflow) << std::hex << c.a << ' ' << c.v;
        EXPECT_EQ(r.zero, c.expected.zero) << std::hex << c.a << ' ' << c.v;
        EXPECT_EQ(r.negative, c.expected.negative) << std::hex << c.a << ' ' << c.v;
    }
}

// Binary words, which the published cases do not reach: the carry and V of the 16-bit sum.
TEST(Arithmetic, BinaryWords) {
    struct Case {
        bool subtract;
        u16 a, v;
        bool carry;
        Result expected;
    };
    // 0x7FFF + 1 overflows as a signed sum without a carry, 0xFFFF + 1 carries without
    // overflowing. The last case starts with the carry clear, so it borrows one more: 0x5000 -
    // 0x1000 - 1 = 0x3FFF.
    const Case cases[] = {
        {false, 0x7FFF, 0x0001, false, {0x8000, false, true, false, true}},
        {false, 0xFFFF, 0x0001, false, {0x0000, true, false, true, false}},
        {false, 0x1234, 0x4321, true, {0x5556, false, false, false, false}},
        {true, 0x8000, 0x0001, true, {0x7FFF, true, true, false, false}},
        {true, 0x0000, 0x0001, true, {0xFFFF, false, false, false, true}},
        {true, 0x5000, 0x1000, false, {0x3FFF, true, false, false, false}},
    };
    FlatMachine machine;
    for (const Case& c : cases) {
        for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
            machine.load(0x7E8000, {static_cast<u8>(c.subtract ? 0xE9 : 0x69), lowByte(c.v), highByte(c.v)});
            // Set up here and not through run, which always turns decimal mode on. With M clear,
            // both operand bytes belong to the instruction.
            loadRegisters({.a = c.a, .pb = 0x7E, .pc = 0x8000, .p = static_cast<u16>(flag::X | (c.carry ? 1 : 0))});
            machine.step(dispatch);
            const u16 p = captureRegisters().p;
            EXPECT_EQ(snesRegs.A, c.expected.a) << std::hex << c.a << ' ' << c.v;
            EXPECT_EQ((p & flag::C) != 0, c.expected.carry) << std::hex << c.a << ' ' << c.v;
            EXPECT_EQ((p & flag::V) != 0, c.expected.overflow) << std::hex << c.a << ' ' << c.v;
            EXPECT_EQ((p & flag::Z) != 0, c.expected.zero);
            EXPECT_EQ((p & flag::N) != 0, c.expected.negative);
        }
    }
}

} // namespace
} // namespace kazo::snes::testing
