// The memory addressing modes, which the published cases leave out: where each one reads or writes, how it wraps at
// page and bank ends, and what it costs. Code and data lie where every access takes 8 master cycles, so that a case's
// time is 8 per bus cycle and 6 per internal one, as the 65c816's cycle tables count them.

#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace kazo::snes::testing {
namespace {

constexpr u32 codeAt = 0x7E8000;

enum class Via { Both, Fast, Slow };

Registers native(bool m8, bool x8) {
    Registers r;
    r.p = static_cast<u16>((m8 ? flag::M : 0) | (x8 ? flag::X : 0));
    r.db = 0x7E;
    r.pb = 0x7E;
    r.pc = 0x8000;
    return r;
}

Registers emulation() {
    Registers r = native(true, true);
    r.p |= flag::E;
    return r;
}

Registers with(Registers r, u16 Registers::*field, u16 value) {
    r.*field = value;
    return r;
}

struct Case {
    const char* name;
    std::vector<u8> code;
    Registers registers;
    std::vector<std::pair<u32, u8>> memory; // pointers and the like
    u32 low;                                // where the data's low byte is read or written
    std::optional<u32> high;                // and its high byte
    int busCycles;                          // opcode fetch included
    int internalCycles;
    Via via = Via::Both;
};

// Loads: the data bytes 0xA5 and 0x5A are placed where the mode must find them, and arrive in A or X.
const Case loads[] = {
    {"d", {0xA5, 0x10}, native(true, true), {}, 0x000010, {}, 3, 0},
    {"d with D unaligned", {0xA5, 0x10}, with(native(true, true), &Registers::d, 0x0101), {}, 0x000111, {}, 3, 1},
    {"d wraps a word within bank 0",
     {0xA5, 0xFF},
     with(native(false, true), &Registers::d, 0xFF00),
     {{0x010000, 0x99}},
     0x00FFFF,
     0x000000,
     4,
     0},
    {"d,x native",
     {0xB5, 0xF0},
     [] {
         Registers r = native(true, true);
         r.d = 0x0100, r.x = 0x20;
         return r;
     }(),
     {},
     0x000210,
     {},
     3,
     1},
    {"d,x in emulation mode wraps in the direct page",
     {0xB5, 0xF0},
     [] {
         Registers r = emulation();
         r.d = 0x0100, r.x = 0x20;
         return r;
     }(),
     {},
     0x000110,
     {},
     3,
     1},
    {"d,x in emulation mode with D unaligned does not",
     {0xB5, 0xF0},
     [] {
         Registers r = emulation();
         r.d = 0x0101, r.x = 0x20;
         return r;
     }(),
     {},
     0x000211,
     {},
     3,
     2},
    {"LDX d,y", {0xB6, 0x10}, with(native(true, true), &Registers::y, 5), {}, 0x000015, {}, 3, 1},
    {"(d)", {0xB2, 0x10}, native(true, true), {{0x10, 0x40}, {0x11, 0x80}}, 0x7E8040, {}, 5, 0},
    {"(d) with D unaligned",
     {0xB2, 0x10},
     with(native(true, true), &Registers::d, 0x0001),
     {{0x11, 0x40}, {0x12, 0x80}},
     0x7E8040,
     {},
     5,
     1},
    {"(d) native reads its pointer linearly at the bank end",
     {0xB2, 0xFF},
     with(native(true, true), &Registers::d, 0xFF00),
     {{0x00FFFF, 0x40}, {0x010000, 0x80}, {0x000000, 0x90}},
     0x7E8040,
     {},
     5,
     0,
     Via::Fast},
    {"(d) from the Slow table reads its pointer within the bank",
     {0xB2, 0xFF},
     with(native(true, true), &Registers::d, 0xFF00),
     {{0x00FFFF, 0x40}, {0x010000, 0x80}, {0x000000, 0x90}},
     0x7E9040,
     {},
     5,
     0,
     Via::Slow},
    {"(d) in emulation mode wraps its pointer in the page",
     {0xB2, 0xFF},
     emulation(),
     {{0x00FF, 0x40}, {0x0000, 0x90}, {0x0100, 0x80}},
     0x7E9040,
     {},
     5,
     0},
    {"(d) in emulation mode with D unaligned wraps it in the bank",
     {0xB2, 0xFE},
     with(emulation(), &Registers::d, 0xFF01),
     {{0x00FFFF, 0x40}, {0x000000, 0x90}, {0x010000, 0x80}},
     0x7E9040,
     {},
     5,
     1},
    {"(d,x)",
     {0xA1, 0x10},
     with(native(true, true), &Registers::x, 5),
     {{0x15, 0x40}, {0x16, 0x80}},
     0x7E8040,
     {},
     5,
     1},
    {"(d,x) in emulation mode wraps its pointer in the page",
     {0xA1, 0xFE},
     with(emulation(), &Registers::x, 1),
     {{0x00FF, 0x40}, {0x0000, 0x90}, {0x0100, 0x80}},
     0x7E9040,
     {},
     5,
     1},
    {"(d,x) in emulation mode wraps its index in the page",
     {0xA1, 0xF0},
     with(emulation(), &Registers::x, 0x20),
     {{0x10, 0x40}, {0x11, 0x80}},
     0x7E8040,
     {},
     5,
     1},
    {"(d),y",
     {0xB1, 0x20},
     with(native(true, true), &Registers::y, 0x10),
     {{0x20, 0x40}, {0x21, 0x80}},
     0x7E8050,
     {},
     5,
     0},
    {"(d),y crossing a page",
     {0xB1, 0x20},
     with(native(true, true), &Registers::y, 0xD0),
     {{0x20, 0x40}, {0x21, 0x80}},
     0x7E8110,
     {},
     5,
     1},
    {"(d),y with a 16-bit index pays its cycle anyway",
     {0xB1, 0x20},
     with(native(true, false), &Registers::y, 0x10),
     {{0x20, 0x40}, {0x21, 0x80}},
     0x7E8050,
     {},
     5,
     1},
    {"(d),y carries into the bank",
     {0xB1, 0x20},
     with(native(false, false), &Registers::y, 0x20),
     {{0x20, 0xF0}, {0x21, 0xFF}},
     0x7F0010,
     0x7F0011,
     6,
     1},
    {"(d),y in emulation mode",
     {0xB1, 0xFF},
     with(emulation(), &Registers::y, 0xC0),
     {{0x00FF, 0x40}, {0x0000, 0x80}},
     0x7E8100,
     {},
     5,
     1},
    {"[d]", {0xA7, 0x10}, native(true, true), {{0x10, 0x40}, {0x11, 0x80}, {0x12, 0x7F}}, 0x7F8040, {}, 6, 0},
    {"[d] at the end of bank 0 takes its bank byte from bank 1",
     {0xA7, 0xFF},
     with(native(true, true), &Registers::d, 0xFF00),
     {{0x00FFFF, 0x40}, {0x010000, 0x80}, {0x010001, 0x7F}, {0x000000, 0x90}},
     0x7F8040,
     {},
     6,
     0},
    {"[d],y carries into the bank",
     {0xB7, 0x10},
     with(native(false, false), &Registers::y, 0x20),
     {{0x10, 0xF0}, {0x11, 0xFF}, {0x12, 0x7E}},
     0x7F0010,
     0x7F0011,
     7,
     0},
    {"a", {0xAD, 0x40, 0x80}, native(true, true), {}, 0x7E8040, {}, 4, 0},
    {"a runs a word on into the next bank", {0xAD, 0xFF, 0xFF}, native(false, true), {}, 0x7EFFFF, 0x7F0000, 5, 0},
    {"LDX a wraps a word within the bank", {0xAE, 0xFF, 0xFF}, native(true, false), {}, 0x7EFFFF, 0x7E0000, 5, 0},
    {"a,x", {0xBD, 0x40, 0x80}, with(native(true, true), &Registers::x, 0x10), {}, 0x7E8050, {}, 4, 0},
    {"a,x crossing a page", {0xBD, 0x40, 0x80}, with(native(true, true), &Registers::x, 0xD0), {}, 0x7E8110, {}, 4, 1},
    {"a,x with a 16-bit index pays its cycle anyway",
     {0xBD, 0x40, 0x80},
     with(native(true, false), &Registers::x, 1),
     {},
     0x7E8041,
     {},
     4,
     1},
    {"a,x carries into the bank",
     {0xBD, 0xF0, 0xFF},
     with(native(false, false), &Registers::x, 0x20),
     {},
     0x7F0010,
     0x7F0011,
     5,
     1},
    {"a,y crossing a page in emulation mode",
     {0xB9, 0xFF, 0x80},
     with(emulation(), &Registers::y, 0x01),
     {},
     0x7E8100,
     {},
     4,
     1},
    {"LDY a,x wraps a word within the bank",
     {0xBC, 0xFE, 0xFF},
     with(native(true, false), &Registers::x, 1),
     {},
     0x7EFFFF,
     0x7E0000,
     5,
     1},
    {"al", {0xAF, 0x40, 0x80, 0x7F}, native(true, true), {}, 0x7F8040, {}, 5, 0},
    {"al,x carries into the bank",
     {0xBF, 0xF0, 0xFF, 0x7E},
     with(native(true, false), &Registers::x, 0x20),
     {},
     0x7F0010,
     {},
     5,
     0},
    {"d,s", {0xA3, 0x05}, with(native(true, true), &Registers::s, 0x01F0), {}, 0x0001F5, {}, 3, 1},
    {"d,s in emulation mode leaves the page",
     {0xA3, 0x05},
     with(emulation(), &Registers::s, 0x01FE),
     {},
     0x000203,
     {},
     3,
     1},
    {"(d,s),y",
     {0xB3, 0x05},
     [] {
         Registers r = native(true, true);
         r.s = 0x01F0, r.y = 0x10;
         return r;
     }(),
     {{0x1F5, 0x40}, {0x1F6, 0x80}},
     0x7E8050,
     {},
     5,
     2},
    {"(d,s),y carries into the bank",
     {0xB3, 0x05},
     [] {
         Registers r = native(true, false);
         r.s = 0x01F0, r.y = 0x20;
         return r;
     }(),
     {{0x1F5, 0xF0}, {0x1F6, 0xFF}},
     0x7F0010,
     {},
     5,
     2},
    {"#", {0xA9, 0xA5, 0x5A}, native(false, true), {}, 0, {}, 3, 0},
};

// Stores write 0xA5 and 0x5A from A or X.
const Case stores[] = {
    {"STA d", {0x85, 0x10}, native(true, true), {}, 0x000010, {}, 3, 0},
    {"STA d wraps a word within bank 0",
     {0x85, 0xFF},
     with(native(false, true), &Registers::d, 0xFF00),
     {},
     0x00FFFF,
     0x000000,
     4,
     0},
    {"STA a,x pays the index cycle for a write",
     {0x9D, 0x40, 0x80},
     with(native(true, true), &Registers::x, 0x10),
     {},
     0x7E8050,
     {},
     4,
     1},
    {"STA (d),y pays the index cycle for a write",
     {0x91, 0x20},
     with(native(true, true), &Registers::y, 0x10),
     {{0x20, 0x40}, {0x21, 0x80}},
     0x7E8050,
     {},
     5,
     1},
    {"STA [d],y",
     {0x97, 0x10},
     with(native(true, true), &Registers::y, 0x10),
     {{0x10, 0x40}, {0x11, 0x80}, {0x12, 0x7F}},
     0x7F8050,
     {},
     6,
     0},
    {"STA (d,s),y",
     {0x93, 0x05},
     [] {
         Registers r = native(true, true);
         r.s = 0x01F0, r.y = 0x10;
         return r;
     }(),
     {{0x1F5, 0x40}, {0x1F6, 0x80}},
     0x7E8050,
     {},
     5,
     2},
    {"STA al,x", {0x9F, 0x40, 0x80, 0x7F}, with(native(false, true), &Registers::x, 1), {}, 0x7F8041, 0x7F8042, 6, 0},
    {"STA a runs a word on into the next bank", {0x8D, 0xFF, 0xFF}, native(false, true), {}, 0x7EFFFF, 0x7F0000, 5, 0},
    {"STX a wraps a word within the bank", {0x8E, 0xFF, 0xFF}, native(true, false), {}, 0x7EFFFF, 0x7E0000, 5, 0},
    {"STX d,y in emulation mode wraps in the direct page",
     {0x96, 0xF0},
     with(emulation(), &Registers::y, 0x20),
     {},
     0x000010,
     {},
     3,
     1},
    {"STY d,x", {0x94, 0xF0}, with(native(true, false), &Registers::x, 0x20), {}, 0x000110, 0x000111, 4, 1},
    {"STA d,x in emulation mode with D unaligned",
     {0x95, 0xF0},
     [] {
         Registers r = emulation();
         r.d = 0x0101, r.x = 0x20;
         return r;
     }(),
     {},
     0x000211,
     {},
     3,
     2},
};

bool usesX(u8 opcode) {
    return opcode == 0xA2 || opcode == 0xA6 || opcode == 0xAE || opcode == 0xB6 || opcode == 0xBE || opcode == 0x86 ||
           opcode == 0x8E || opcode == 0x96;
}
bool usesY(u8 opcode) {
    return opcode == 0xA0 || opcode == 0xA4 || opcode == 0xAC || opcode == 0xB4 || opcode == 0xBC || opcode == 0x84 ||
           opcode == 0x8C || opcode == 0x94;
}

std::vector<Dispatch> dispatchesOf(const Case& c) {
    if (c.via == Via::Fast)
        return {Dispatch::Fast};
    if (c.via == Via::Slow)
        return {Dispatch::Slow};
    return {Dispatch::Fast, Dispatch::Slow};
}

void prepare(FlatMachine& machine, const Case& c) {
    machine.load(codeAt, {});
    for (std::size_t i = 0; i < c.code.size(); ++i)
        machine[codeAt + static_cast<u32>(i)] = c.code[i];
    for (const auto& [address, value] : c.memory)
        machine[address] = value;
    loadRegisters(c.registers);
}

u16& operandRegister(u8 opcode) {
    return usesX(opcode) ? snesRegs.X : usesY(opcode) ? snesRegs.Y : snesRegs.A;
}

TEST(Addressing, LoadsFindTheirOperand) {
    for (const Case& c : loads) {
        for (const Dispatch dispatch : dispatchesOf(c)) {
            SCOPED_TRACE(std::string(c.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
            FlatMachine machine;
            prepare(machine, c);
            if (c.code[0] != 0xA9) {
                machine[c.low] = 0xA5;
                if (c.high)
                    machine[*c.high] = 0x5A;
            }
            const u16 before = operandRegister(c.code[0]);
            const s32 cycles = machine.step(dispatch);
            const u16 loaded = operandRegister(c.code[0]);
            EXPECT_EQ(loaded & 0xFF, 0xA5);
            EXPECT_EQ(loaded >> 8, c.high || c.code[0] == 0xA9 ? 0x5A : before >> 8);
            EXPECT_EQ(cycles, 8 * c.busCycles + 6 * c.internalCycles);
            EXPECT_EQ(snesRegs.PC(), 0x8000 + c.code.size());
            EXPECT_EQ(busLatch, c.high || c.code[0] == 0xA9 ? 0x5A : 0xA5);
        }
    }
}

TEST(Addressing, StoresWriteWhereTheyPoint) {
    for (const Case& c : stores) {
        for (const Dispatch dispatch : dispatchesOf(c)) {
            SCOPED_TRACE(std::string(c.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
            FlatMachine machine;
            prepare(machine, c);
            operandRegister(c.code[0]) = c.high ? 0x5AA5 : 0xA5;
            const std::vector<u8> before = machine.bytes();
            const s32 cycles = machine.step(dispatch);
            EXPECT_EQ(machine[c.low], 0xA5);
            if (c.high)
                EXPECT_EQ(machine[*c.high], 0x5A);
            EXPECT_EQ(cycles, 8 * c.busCycles + 6 * c.internalCycles);
            EXPECT_EQ(busLatch, c.high ? 0x5A : 0xA5);
            std::size_t changed = 0;
            for (std::size_t i = 0; i < before.size(); ++i)
                changed += before[i] != machine.bytes()[i];
            EXPECT_EQ(changed, c.high ? 2u : 1u);
        }
    }
}

// A read-modify-write pays the index cycle of a write and a modify cycle, writes a word high byte first and leaves
// the low byte on the bus.
TEST(Addressing, ReadModifyWriteCyclesAndOrder) {
    struct Modify {
        const char* name;
        std::vector<u8> code;
        Registers registers;
        u32 address;
        u16 before, after;
        int busCycles, internalCycles;
    };
    const Modify cases[] = {
        {"ASL a,x without a page crossing",
         {0x1E, 0x40, 0x80},
         with(native(true, true), &Registers::x, 0x10),
         0x7E8050,
         0x41,
         0x82,
         5,
         2},
        {"INC d of a word", {0xE6, 0x10}, native(false, true), 0x000010, 0x12FF, 0x1300, 6, 1},
        {"DEC a of a word at the bank end runs on",
         {0xCE, 0xFF, 0xFF},
         native(false, true),
         0x7EFFFF,
         0x0100,
         0x00FF,
         7,
         1},
        {"ROR d,x in emulation mode", {0x76, 0xF0}, with(emulation(), &Registers::x, 0x20), 0x000010, 0x03, 0x01, 4, 2},
        {"TSB a", {0x0C, 0x40, 0x80}, with(native(true, true), &Registers::a, 0x0F), 0x7E8040, 0xF0, 0xFF, 5, 1},
        {"TRB d of a word",
         {0x14, 0x10},
         with(native(false, true), &Registers::a, 0x0FF0),
         0x000010,
         0xFFFF,
         0xF00F,
         6,
         1},
    };
    for (const Modify& c : cases) {
        for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
            SCOPED_TRACE(std::string(c.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
            FlatMachine machine;
            machine.load(codeAt, {});
            for (std::size_t i = 0; i < c.code.size(); ++i)
                machine[codeAt + static_cast<u32>(i)] = c.code[i];
            const bool word = !(c.registers.p & flag::M);
            machine[c.address] = lowByte(c.before);
            if (word)
                machine[c.address + 1] = highByte(c.before);
            loadRegisters(c.registers);
            const s32 cycles = machine.step(dispatch);
            EXPECT_EQ(machine[c.address], lowByte(c.after));
            if (word)
                EXPECT_EQ(machine[c.address + 1], highByte(c.after));
            EXPECT_EQ(busLatch, lowByte(c.after));
            EXPECT_EQ(cycles, 8 * c.busCycles + 6 * c.internalCycles);
        }
    }
}

} // namespace
} // namespace kazo::snes::testing
