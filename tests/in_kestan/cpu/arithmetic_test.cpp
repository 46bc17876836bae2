// ADC and SBC. Decimal mode is checked against plain decimal arithmetic over every valid operand of 8 bits and a
// spread of 16-bit ones, and against the known flag results of the real processor on a few sums; binary mode by the
// published cases.

#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

struct Result {
    u16 a;
    bool carry, overflow, zero, negative;
};

// ADC # or SBC # with A, the operand and C, in decimal mode and at the given width.
Result run(FlatMachine& machine, bool subtract, bool wide, u16 a, u16 operand, bool carry, Dispatch dispatch) {
    machine.load(0x7E8000, {static_cast<u8>(subtract ? 0xE9 : 0x69), lowByte(operand), highByte(operand)});
    loadRegisters({.a = a,
                   .pb = 0x7E,
                   .pc = 0x8000,
                   .p = static_cast<u16>(flag::D | flag::X | (wide ? 0 : flag::M) | (carry ? flag::C : 0))});
    machine.step(dispatch);
    const u16 p = captureRegisters().p;
    return {snesRegs.A, (p & flag::C) != 0, (p & flag::V) != 0, (p & flag::Z) != 0, (p & flag::N) != 0};
}

u32 fromBcd(u32 value) {
    u32 result = 0;
    for (u32 scale = 1; value; value >>= 4, scale *= 10)
        result += (value & 0xF) * scale;
    return result;
}

u32 toBcd(u32 value) {
    u32 result = 0;
    for (u32 shift = 0; value; value /= 10, shift += 4)
        result |= (value % 10) << shift;
    return result;
}

void expectDecimal(FlatMachine& machine, bool wide, u32 a, u32 v, Dispatch dispatch) {
    const u32 modulus = wide ? 10000 : 100;
    for (const bool subtract : {false, true}) {
        for (const bool carry : {false, true}) {
            const int x = static_cast<int>(fromBcd(wide ? a : a & 0xFF)), y = static_cast<int>(fromBcd(v));
            const int exact = subtract ? x - y - !carry : x + y + carry;
            const u32 digits = toBcd(static_cast<u32>((exact + static_cast<int>(modulus)) % static_cast<int>(modulus)));
            const Result r = run(machine, subtract, wide, static_cast<u16>(a), static_cast<u16>(v), carry, dispatch);
            const u16 result = wide ? r.a : r.a & 0xFF;
            ASSERT_EQ(result, digits) << std::hex << a << (subtract ? " - " : " + ") << v << " carry " << carry;
            ASSERT_EQ(r.carry, subtract ? exact >= 0 : exact >= static_cast<int>(modulus)) << std::hex << a << ' ' << v;
            ASSERT_EQ(r.zero, digits == 0);
            ASSERT_EQ(r.negative, (digits >> (wide ? 15 : 7)) != 0);
            if (!wide) {
                ASSERT_EQ(r.a >> 8, 0x12) << "the high byte of A stays";
            }
        }
    }
}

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

// Logic, compares, BIT and shifts on words, and BIT on memory, which the published cases reach only with bytes or not
// at all.
TEST(Arithmetic, LogicComparesAndShiftsOfWords) {
    constexpr u16 N = flag::N, V = flag::V, Z = flag::Z, C = flag::C;
    struct Case {
        const char* name;
        std::vector<u8> code;
        Registers start;
        u16 result; // in the instruction's register, or A
        u16 flags;  // N, V, Z and C afterwards
    };
    const Case cases[] = {
        {"ORA #", {0x09, 0x0F, 0x0F}, native(0).A(0xF000), 0xFF0F, N},
        {"AND #", {0x29, 0xFF, 0x00}, native(0).A(0x1234), 0x0034, 0},
        {"EOR #", {0x49, 0xFF, 0xFF}, native(0).A(0x1234), 0xEDCB, N},
        {"LDA # of zero", {0xA9, 0x00, 0x00}, native(0).A(0x1234).P(N), 0x0000, Z},
        {"CMP # equal", {0xC9, 0x34, 0x12}, native(0).A(0x1234), 0x1234, Z | C},
        {"CMP # above", {0xC9, 0x35, 0x12}, native(0).A(0x1234), 0x1234, N},
        {"CMP # below", {0xC9, 0x00, 0x80}, native(0).A(0x9000), 0x9000, C},
        {"CPX #", {0xE0, 0x00, 0x80}, native(0).X(0x0001), 0x0001, N},
        {"CPY # with 8-bit index", {0xC0, 0x80}, native(flag::X).Y(0x0001), 0x0001, N},
        {"LDY #", {0xA0, 0x00, 0x80}, native(0), 0x8000, N},
        {"BIT # sets only Z", {0x89, 0x00, 0x80}, native(0).A(0x7FFF).P(N | V), 0x7FFF, N | V | Z},
        {"BIT d of a word", {0x24, 0x10}, native(0).A(0x4000), 0x4000, N | V},
        {"BIT a of a byte", {0x2C, 0x20, 0x00}, native().A(0x3F).DB(0), 0x003F, N | V | Z},
        {"LSR A of a word", {0x4A}, native(0).A(0x8001), 0x4000, C},
        {"ROR A of a word", {0x6A}, native(0).A(0x0002).P(C), 0x8001, N},
        {"ROL A of a word", {0x2A}, native(0).A(0x8000).P(C), 0x0001, C},
        {"ASL A of a word", {0x0A}, native(0).A(0x4000), 0x8000, N},
        {"INC A of a word", {0x1A}, native(0).A(0xFFFF), 0x0000, Z},
        {"DEX of a word", {0xCA}, native(0).X(0x0000), 0xFFFF, N},
    };
    FlatMachine machine;
    machine.load(0x000010, {0x00, 0xC0}); // for BIT d
    machine.load(0x000020, {0xC0});       // for BIT a
    for (const Case& c : cases) {
        for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
            SCOPED_TRACE(std::string(c.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
            u32 address = 0x7E8000;
            for (const u8 byte : c.code)
                machine[address++] = byte;
            loadRegisters(c.start);
            machine.step(dispatch);
            const u8 opcode = c.code[0];
            const u16 result = opcode == 0xE0 || opcode == 0xCA   ? snesRegs.X
                               : opcode == 0xC0 || opcode == 0xA0 ? snesRegs.Y
                                                                  : snesRegs.A;
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(captureRegisters().p & (N | V | Z | C), c.flags);
        }
    }
}

} // namespace
} // namespace kazo::snes::testing
