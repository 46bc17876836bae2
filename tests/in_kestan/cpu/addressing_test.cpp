// The memory addressing modes, which the published cases leave out: where each one reads or writes, how it wraps at
// page and bank ends, and what it costs. Code and data lie where every access takes 8 master cycles, so that a case's
// time is 8 per bus cycle and 6 per internal one, as the 65c816's cycle tables count them.

#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace kazo::snes::testing {
namespace {

// Shorthands for the status bits handed to native() in the tables. A bit that is passed is set, so
// native(X) clears the M bit and runs the case with a 16-bit accumulator, native(M) gives 16-bit
// index registers, and native(0) gives both.
constexpr u16 M = flag::M, X = flag::X;

// Which opcode tables a case's expectation holds for. Nearly all cases agree in both. The
// exception is a (d) pointer at 0xFFFF: Fast takes its high byte from 0x10000 and gets 0x8040,
// Slow wraps to address 0 and gets 0x9040.
enum class Via { Both, Fast, Slow };

// The state before the instruction. The code goes in first and the pokes after it, so a poke at a
// code address would replace that code byte.
struct Given {
    const char* name;
    std::vector<u8> code; // at 0x7E8000
    Registers registers;
    Pokes memory; // pointers and the like
};

// Where the data must lie and what the access costs. The width has no field of its own: a high
// address marks a word access, an empty one a byte access. The exception is the # case, which is a
// word although its high is empty.
struct Expect {
    u32 low;                 // where the data's low byte is read or written
    std::optional<u32> high; // and its high byte
    // Counts every byte moved over the bus, including operands, pointers and data. LDA d reads the
    // opcode, the offset and one data byte, so it has 3 and takes 24 master cycles.
    int busCycles;           // the opcode fetch included
    int internalCycles;
    Via via = Via::Both;
};

// One row of a table. The loads and stores share this shape, and the read-modify-write test wraps
// it with the operand's values.
struct Case {
    Given given;
    Expect expect;
};

// Loads: the data bytes 0xA5 and 0x5A are placed where the mode must find them, and arrive in A, X or Y.
const Case loads[] = {
    {{"d", {0xA5, 0x10}, native(), {}}, {0x000010, {}, 3, 0}},
    {{"d, D unaligned", {0xA5, 0x10}, native().D(0x0101), {}}, {0x000111, {}, 3, 1}},
    {{"d, a word wraps in bank 0", {0xA5, 0xFF}, native(X).D(0xFF00), {{0x010000, 0x99}}}, {0x00FFFF, 0x000000, 4, 0}},
    {{"d,x", {0xB5, 0xF0}, native().D(0x0100).X(0x20), {}}, {0x000210, {}, 3, 1}},
    {{"d,x, emulation, wraps in the page", {0xB5, 0xF0}, emulation().D(0x0100).X(0x20), {}}, {0x000110, {}, 3, 1}},
    {{"d,x, emulation, D unaligned", {0xB5, 0xF0}, emulation().D(0x0101).X(0x20), {}}, {0x000211, {}, 3, 2}},
    {{"LDX d,y", {0xB6, 0x10}, native().Y(5), {}}, {0x000015, {}, 3, 1}},
    {{"(d)", {0xB2, 0x10}, native(), pointer(0x10, 0x8040)}, {0x7E8040, {}, 5, 0}},
    {{"(d), D unaligned", {0xB2, 0x10}, native().D(0x0001), pointer(0x11, 0x8040)}, {0x7E8040, {}, 5, 1}},
    {{"(d), fast, linear pointer", {0xB2, 0xFF}, native().D(0xFF00), {{0xFFFF, 0x40}, {0x10000, 0x80}, {0, 0x90}}},
     {0x7E8040, {}, 5, 0, Via::Fast}},
    {{"(d), Slow, pointer in the bank", {0xB2, 0xFF}, native().D(0xFF00), {{0xFFFF, 0x40}, {0x10000, 0x80}, {0, 0x90}}},
     {0x7E9040, {}, 5, 0, Via::Slow}},
    {{"(d), emulation, pointer in the page", {0xB2, 0xFF}, emulation(), {{0xFF, 0x40}, {0, 0x90}, {0x100, 0x80}}},
     {0x7E9040, {}, 5, 0}},
    {{"(d), emulation, D unaligned", {0xB2, 0xFE}, emulation().D(0xFF01), {{0xFFFF, 0x40}, {0, 0x90}, {0x10000, 0x80}}},
     {0x7E9040, {}, 5, 1}},
    {{"(d,x)", {0xA1, 0x10}, native().X(5), pointer(0x15, 0x8040)}, {0x7E8040, {}, 5, 1}},
    {{"(d,x), emulation, in the page", {0xA1, 0xFE}, emulation().X(1), {{0xFF, 0x40}, {0, 0x90}, {0x100, 0x80}}},
     {0x7E9040, {}, 5, 1}},
    {{"(d,x), emulation, index in the page", {0xA1, 0xF0}, emulation().X(0x20), pointer(0x10, 0x8040)},
     {0x7E8040, {}, 5, 1}},
    {{"(d),y", {0xB1, 0x20}, native().Y(0x10), pointer(0x20, 0x8040)}, {0x7E8050, {}, 5, 0}},
    {{"(d),y crossing a page", {0xB1, 0x20}, native().Y(0xD0), pointer(0x20, 0x8040)}, {0x7E8110, {}, 5, 1}},
    {{"(d),y, 16-bit index", {0xB1, 0x20}, native(M).Y(0x10), pointer(0x20, 0x8040)}, {0x7E8050, {}, 5, 1}},
    {{"(d),y into the next bank", {0xB1, 0x20}, native(0).Y(0x20), pointer(0x20, 0xFFF0)}, {0x7F0010, 0x7F0011, 6, 1}},
    {{"(d),y, emulation", {0xB1, 0xFF}, emulation().Y(0xC0), {{0xFF, 0x40}, {0, 0x80}}}, {0x7E8100, {}, 5, 1}},
    {{"[d]", {0xA7, 0x10}, native(), pointer(0x10, 0x7F8040, 3)}, {0x7F8040, {}, 6, 0}},
    {{"[d], bank byte from bank 1", {0xA7, 0xFF}, native().D(0xFF00), pointer(0xFFFF, 0x7F8040, 3)},
     {0x7F8040, {}, 6, 0}},
    {{"[d],y into the next bank", {0xB7, 0x10}, native(0).Y(0x20), pointer(0x10, 0x7EFFF0, 3)},
     {0x7F0010, 0x7F0011, 7, 0}},
    {{"a", {0xAD, 0x40, 0x80}, native(), {}}, {0x7E8040, {}, 4, 0}},
    {{"a, a word runs on into the next bank", {0xAD, 0xFF, 0xFF}, native(X), {}}, {0x7EFFFF, 0x7F0000, 5, 0}},
    {{"LDX a, a word wraps in the bank", {0xAE, 0xFF, 0xFF}, native(M), {}}, {0x7EFFFF, 0x7E0000, 5, 0}},
    {{"a,x", {0xBD, 0x40, 0x80}, native().X(0x10), {}}, {0x7E8050, {}, 4, 0}},
    {{"a,x crossing a page", {0xBD, 0x40, 0x80}, native().X(0xD0), {}}, {0x7E8110, {}, 4, 1}},
    {{"a,x, 16-bit index", {0xBD, 0x40, 0x80}, native(M).X(1), {}}, {0x7E8041, {}, 4, 1}},
    {{"a,x into the next bank", {0xBD, 0xF0, 0xFF}, native(0).X(0x20), {}}, {0x7F0010, 0x7F0011, 5, 1}},
    {{"a,y crossing a page, emulation", {0xB9, 0xFF, 0x80}, emulation().Y(1), {}}, {0x7E8100, {}, 4, 1}},
    {{"LDY a,x, a word wraps in the bank", {0xBC, 0xFE, 0xFF}, native(M).X(1), {}}, {0x7EFFFF, 0x7E0000, 5, 1}},
    {{"al", {0xAF, 0x40, 0x80, 0x7F}, native(), {}}, {0x7F8040, {}, 5, 0}},
    {{"al,x into the next bank", {0xBF, 0xF0, 0xFF, 0x7E}, native(M).X(0x20), {}}, {0x7F0010, {}, 5, 0}},
    {{"d,s", {0xA3, 0x05}, native().S(0x01F0), {}}, {0x0001F5, {}, 3, 1}},
    {{"d,s, emulation, out of page 1", {0xA3, 0x05}, emulation().S(0x01FE), {}}, {0x000203, {}, 3, 1}},
    {{"(d,s),y", {0xB3, 0x05}, native().S(0x01F0).Y(0x10), pointer(0x1F5, 0x8040)}, {0x7E8050, {}, 5, 2}},
    {{"(d,s),y into the next bank", {0xB3, 0x05}, native(M).S(0x01F0).Y(0x20), pointer(0x1F5, 0xFFF0)},
     {0x7F0010, {}, 5, 2}},
    {{"#", {0xA9, 0xA5, 0x5A}, native(X), {}}, {0, {}, 3, 0}},
};

// Stores write 0xA5 and 0x5A from A, X or Y, and nothing else.
const Case stores[] = {
    {{"STA d", {0x85, 0x10}, native(), {}}, {0x000010, {}, 3, 0}},
    {{"STA d, a word wraps in bank 0", {0x85, 0xFF}, native(X).D(0xFF00), {}}, {0x00FFFF, 0x000000, 4, 0}},
    {{"STA a,x pays for the write", {0x9D, 0x40, 0x80}, native().X(0x10), {}}, {0x7E8050, {}, 4, 1}},
    {{"STA (d),y pays for the write", {0x91, 0x20}, native().Y(0x10), pointer(0x20, 0x8040)}, {0x7E8050, {}, 5, 1}},
    {{"STA [d],y", {0x97, 0x10}, native().Y(0x10), pointer(0x10, 0x7F8040, 3)}, {0x7F8050, {}, 6, 0}},
    {{"STA (d,s),y", {0x93, 0x05}, native().S(0x01F0).Y(0x10), pointer(0x1F5, 0x8040)}, {0x7E8050, {}, 5, 2}},
    {{"STA al,x", {0x9F, 0x40, 0x80, 0x7F}, native(X).X(1), {}}, {0x7F8041, 0x7F8042, 6, 0}},
    {{"STA a, a word runs on into the next bank", {0x8D, 0xFF, 0xFF}, native(X), {}}, {0x7EFFFF, 0x7F0000, 5, 0}},
    {{"STX a, a word wraps in the bank", {0x8E, 0xFF, 0xFF}, native(M), {}}, {0x7EFFFF, 0x7E0000, 5, 0}},
    {{"STX d,y, emulation, wraps in the page", {0x96, 0xF0}, emulation().Y(0x20), {}}, {0x000010, {}, 3, 1}},
    {{"STY d,x", {0x94, 0xF0}, native(M).X(0x20), {}}, {0x000110, 0x000111, 4, 1}},
    {{"STA d,x, emulation, D unaligned", {0x95, 0xF0}, emulation().D(0x0101).X(0x20), {}}, {0x000211, {}, 3, 2}},
};

// LDX, STX, LDY and STY in the cases' modes; the rest work on A.
u16& operandRegister(u8 opcode) {
    // The result is a reference, so the load test can read the target register through it and the
    // store test can fill the source register. An opcode missing from both lists is taken to work
    // on A, so a new LDX, STX, LDY or STY case needs its opcode listed here.
    constexpr u8 ofX[] = {0xA2, 0xA6, 0xAE, 0xB6, 0xBE, 0x86, 0x8E, 0x96};
    constexpr u8 ofY[] = {0xA0, 0xA4, 0xAC, 0xB4, 0xBC, 0x84, 0x8C, 0x94};
    // find returns the end of the array when the opcode is not in it, so anything else is a match.
    if (std::ranges::find(ofX, opcode) != std::end(ofX))
        return snesRegs.X;
    if (std::ranges::find(ofY, opcode) != std::end(ofY))
        return snesRegs.Y;
    return snesRegs.A;
}

// Turns the case's choice into the list of runs. A case marked Both runs twice from a fresh
// set-up, Fast first.
std::vector<Dispatch> dispatchesOf(const Expect& expect) {
    if (expect.via == Via::Fast)
        return {Dispatch::Fast};
    if (expect.via == Via::Slow)
        return {Dispatch::Slow};
    return {Dispatch::Fast, Dispatch::Slow};
}

// Runs the case's instruction through each table it applies to, with the check given, and its time.
template <typename Check>
void runCase(const Case& c, Check check) {
    // Static, so the memory is built once for each kind of check rather than for every case. It
    // therefore still holds the previous run's bytes when the next one starts.
    static FlatMachine machine;
    for (const Dispatch dispatch : dispatchesOf(c.expect)) {
        // Failures inside the check then name the case, and the suffix tells the two runs of one
        // case apart.
        SCOPED_TRACE(std::string(c.given.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
        // Without the clearing, the Slow run of a store would find 0xA5 already in place from the
        // Fast run. Its count of changed bytes would be 0, and a store that did nothing would
        // still match the expected bytes.
        std::fill(machine.bytes().begin(), machine.bytes().end(), u8{0});
        // The same place as the program bank and PC of the registers the cases start from, which
        // the PC check at the end relies on.
        u32 address = 0x7E8000;
        for (const u8 byte : c.given.code)
            machine[address++] = byte;
        for (const auto& [at, value] : c.given.memory)
            machine[at] = value;
        loadRegisters(c.given.registers);
        // The check gets the step as a callable, so that it can place data or fill a register
        // after the common set-up and look at the machine after the instruction. It has to call it
        // exactly once, or the PC below will not match.
        check(machine, [&] { return machine.step(dispatch); });
        // Each case holds a single instruction and none of them jumps, so PC ends just past its
        // bytes. LDA # of a word has three bytes and ends at 0x8003, which also shows that the
        // operand's width was taken from the M bit.
        EXPECT_EQ(snesRegs.PC(), 0x8000 + c.given.code.size());
    }
}

TEST(Addressing, LoadsFindTheirOperand) {
    for (const Case& c : loads) {
        runCase(c, [&](FlatMachine& machine, auto step) {
            // 0xA9 is LDA #, whose data is part of the code, so nothing is placed in memory for
            // it.
            const bool immediate = c.given.code[0] == 0xA9;
            const bool word = c.expect.high || immediate;
            if (!immediate) {
                // Placed only now, after the case's pointers. The two halves go to separate
                // addresses because they need not be neighbours: LDX a at 0x7EFFFF takes its high
                // byte from 0x7E0000, LDA a from 0x7F0000.
                machine[c.expect.low] = 0xA5;
                if (c.expect.high)
                    machine[*c.expect.high] = 0x5A;
            }
            // Kept because a byte load must replace the low half of the register and leave the
            // high half as it was.
            const u16 before = operandRegister(c.given.code[0]);
            // The instruction runs inside this expectation, so the checks of the register and the
            // latch have to follow it. For (d),y into the next bank the sum is 8 * 6 + 6 * 1 = 54.
            EXPECT_EQ(step(), 8 * c.expect.busCycles + 6 * c.expect.internalCycles);
            // 0xA5 in the low byte and 0x5A in the high one make 0x5AA5. The two differ, so
            // swapped halves or a high byte from the wrong address show up.
            EXPECT_EQ(operandRegister(c.given.code[0]), word ? 0x5AA5 : (before & 0xFF00) | 0xA5);
            // A word is read low byte first, so its high byte is the last value on the bus.
            EXPECT_EQ(busLatch, word ? 0x5A : 0xA5);
        });
    }
}

TEST(Addressing, StoresWriteWhereTheyPoint) {
    for (const Case& c : stores) {
        runCase(c, [&](FlatMachine& machine, auto step) {
            // Filled after the registers are loaded, which overrides what the case gave for this
            // one. That is harmless because no store in the table uses its data register as the
            // index too.
            operandRegister(c.given.code[0]) = c.expect.high ? 0x5AA5 : 0xA5;
            // The banks that any of the cases reaches.
            const auto banks = [&] {
                // A copy of four whole banks, 256 KiB, taken before and after the store so that
                // they can be compared byte by byte.
                std::vector<u8> bytes;
                for (const u32 bank : {0x00, 0x01, 0x7E, 0x7F})
                    bytes.insert(bytes.end(), &machine[bank << 16], &machine[bank << 16] + 0x10000);
                return bytes;
            };
            // Must be taken after the code and pointers are in place and before the step, so that
            // the store is the only difference.
            const std::vector<u8> before = banks();
            // An indexed store pays the index cycle even within a page: STA a,x from 0x8040 to
            // 0x8050 takes 8 * 4 + 6 = 38, where the load with the same index takes 32.
            EXPECT_EQ(step(), 8 * c.expect.busCycles + 6 * c.expect.internalCycles);
            EXPECT_EQ(machine[c.expect.low], 0xA5);
            if (c.expect.high) {
                EXPECT_EQ(machine[*c.expect.high], 0x5A);
            }
            // The high byte of a word is written last here, the reverse of the read-modify-write
            // order tested below.
            EXPECT_EQ(busLatch, c.expect.high ? 0x5A : 0xA5);
            const std::vector<u8> after = banks();
            // The checks above prove that the right addresses were written, and this count that
            // nothing else changed. It works because the targets hold 0 beforehand and neither
            // 0xA5 nor 0x5A is 0, so each written byte counts once.
            std::size_t changed = 0;
            for (std::size_t i = 0; i < before.size(); ++i)
                changed += before[i] != after[i];
            EXPECT_EQ(changed, c.expect.high ? 2u : 1u);
        });
    }
}

// A read-modify-write pays the index cycle of a write and a modify cycle, writes a word high byte first and leaves
// its low byte on the bus.
TEST(Addressing, ReadModifyWrite) {
    // A case with the operand's value before and after the instruction. When the case has no high
    // address, only the low byte of either value is used.
    struct Modify {
        Case c;
        u16 before, after;
    };
    // The word values make both bytes matter: INC of 0x12FF has to carry into the high byte to
    // give 0x1300, and DEC of 0x0100 has to borrow from it to give 0x00FF.
    const Modify cases[] = {
        {{{"ASL a,x, no page crossing", {0x1E, 0x40, 0x80}, native().X(0x10), {}}, {0x7E8050, {}, 5, 2}}, 0x41, 0x82},
        {{{"INC d of a word", {0xE6, 0x10}, native(X), {}}, {0x000010, 0x000011, 6, 1}}, 0x12FF, 0x1300},
        {{{"DEC a of a word at the bank end", {0xCE, 0xFF, 0xFF}, native(X), {}}, {0x7EFFFF, 0x7F0000, 7, 1}},
         0x0100,
         0x00FF},
        {{{"ROR d,x, emulation", {0x76, 0xF0}, emulation().X(0x20), {}}, {0x000010, {}, 4, 2}}, 0x03, 0x01},
        {{{"TSB a", {0x0C, 0x40, 0x80}, native().A(0x0F), {}}, {0x7E8040, {}, 5, 1}}, 0xF0, 0xFF},
        {{{"TRB d of a word", {0x14, 0x10}, native(X).A(0x0FF0), {}}, {0x000010, 0x000011, 6, 1}}, 0xFFFF, 0xF00F},
    };
    for (const Modify& m : cases) {
        runCase(m.c, [&](FlatMachine& machine, auto step) {
            // The operand is split over the case's own two addresses, as for DEC at the bank end,
            // whose halves lie at 0x7EFFFF and 0x7F0000.
            machine[m.c.expect.low] = lowByte(m.before);
            if (m.c.expect.high)
                machine[*m.c.expect.high] = highByte(m.before);
            // INC d of a word reads the opcode, the offset and two data bytes and writes two back,
            // with one modify cycle: 8 * 6 + 6 = 54.
            EXPECT_EQ(step(), 8 * m.c.expect.busCycles + 6 * m.c.expect.internalCycles);
            EXPECT_EQ(machine[m.c.expect.low], lowByte(m.after));
            if (m.c.expect.high) {
                EXPECT_EQ(machine[*m.c.expect.high], highByte(m.after));
            }
            // The low byte goes out last, even for a word: TRB turns 0xFFFF into 0xF00F and leaves
            // 0x0F on the bus.
            EXPECT_EQ(busLatch, lowByte(m.after));
        });
    }
}

} // namespace
} // namespace kazo::snes::testing
