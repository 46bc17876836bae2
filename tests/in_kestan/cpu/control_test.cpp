// Branches, jumps, calls and returns, the stack in both modes, the mode changes, the block moves, the interrupt and
// break entries, and WAI and STP: short programs with their registers, memory and time afterwards. Code, stack and
// vectors lie where every access takes 8 master cycles.

#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace kazo::snes::testing {
namespace {

constexpr u16 E = flag::E, M = flag::M, X = flag::X;

using Bytes = std::vector<std::pair<u32, u8>>;

struct Program {
    const char* name;
    Registers start;
    std::vector<u8> code; // at PB:PC
    Bytes memory;
    std::function<void(Registers&)> change; // from the start to the end
    Bytes written;
    int busCycles; // opcode fetches included
    int internalCycles;
    int steps = 1;
};

Registers emulationAt(u16 pc, u16 s = 0x01FF) {
    return {.s = s, .pb = 0, .pc = pc, .p = E | M | X};
}
Registers nativeAt(u16 pc, u16 p = M | X) {
    return {.s = 0x01FF, .pb = 0x7E, .pc = pc, .p = p};
}

const Program programs[] = {
    // Branches
    {"BNE taken across a page in emulation mode",
     emulationAt(0x80F0),
     {0xD0, 0x1E},
     {},
     [](Registers& r) { r.pc = 0x8110; },
     {},
     2,
     2},
    {"BNE not taken",
     [] {
         Registers r = emulationAt(0x80F0);
         r.p |= flag::Z;
         return r;
     }(),
     {0xD0, 0x1E},
     {},
     [](Registers& r) { r.pc = 0x80F2; },
     {},
     2,
     0},
    {"BNE across a page in native mode",
     nativeAt(0x80F0),
     {0xD0, 0x1E},
     {},
     [](Registers& r) { r.pc = 0x8110; },
     {},
     2,
     1},
    {"BMI taken backwards",
     [] {
         Registers r = nativeAt(0x8010);
         r.p |= flag::N;
         return r;
     }(),
     {0x30, 0xEE},
     {},
     [](Registers& r) { r.pc = 0x8000; },
     {},
     2,
     1},
    {"BCS, BVS and BEQ taken by their flags",
     [] {
         Registers r = nativeAt(0x8000);
         r.p |= flag::C | flag::V | flag::Z;
         return r;
     }(),
     {0xB0, 0x00, 0x70, 0x00, 0xF0, 0x00, 0x90, 0x00, 0x50, 0x00, 0x10, 0x7F},
     {},
     [](Registers& r) { r.pc = 0x808B; },
     {},
     12,
     4,
     6},
    {"BRA and BRL",
     nativeAt(0x8000),
     {0x80, 0x01, 0x00, 0x82, 0xFA, 0xFF},
     {},
     [](Registers& r) { r.pc = 0x8000; },
     {},
     5,
     1,
     2},
    // Jumps
    {"JMP a stays in the bank",
     nativeAt(0x8000),
     {0x4C, 0x34, 0x12},
     {},
     [](Registers& r) { r.pc = 0x1234; },
     {},
     3,
     0},
    {"JML al",
     nativeAt(0x8000),
     {0x5C, 0x56, 0x34, 0x12},
     {},
     [](Registers& r) { r.pb = 0x12, r.pc = 0x3456; },
     {},
     4,
     0},
    {"JMP (a) reads its pointer in bank 0",
     nativeAt(0x8000),
     {0x6C, 0x00, 0x10},
     {{0x001000, 0x78}, {0x001001, 0x56}, {0x7E1000, 0x11}},
     [](Registers& r) { r.pc = 0x5678; },
     {},
     5,
     0},
    {"JMP (a,x) reads its pointer in the program bank",
     [] {
         Registers r = nativeAt(0x8000);
         r.x = 4;
         return r;
     }(),
     {0x7C, 0x00, 0x10},
     {{0x7E1004, 0x78}, {0x7E1005, 0x56}},
     [](Registers& r) { r.pc = 0x5678; },
     {},
     5,
     1},
    {"JML [a]",
     nativeAt(0x8000),
     {0xDC, 0x00, 0x10},
     {{0x1000, 0x78}, {0x1001, 0x56}, {0x1002, 0x34}},
     [](Registers& r) { r.pb = 0x34, r.pc = 0x5678; },
     {},
     6,
     0},
    // Calls and returns
    {"JSR a in emulation mode wraps the stack within page 1",
     emulationAt(0x8000, 0x0100),
     {0x20, 0x34, 0x12},
     {},
     [](Registers& r) { r.pc = 0x1234, r.s = 0x01FE; },
     {{0x0100, 0x80}, {0x01FF, 0x02}},
     5,
     1},
    {"JSL in emulation mode pushes below page 1",
     emulationAt(0x8000, 0x0100),
     {0x22, 0x56, 0x34, 0x12},
     {},
     [](Registers& r) { r.pb = 0x12, r.pc = 0x3456, r.s = 0x01FD; },
     {{0x0100, 0x00}, {0x00FF, 0x80}, {0x00FE, 0x03}},
     7,
     0},
    {"JSR (a,x) pushes the 65c816's way in emulation mode",
     [] {
         Registers r = emulationAt(0x8000, 0x0100);
         r.x = 2;
         return r;
     }(),
     {0xFC, 0x00, 0x10},
     {{0x1002, 0x34}, {0x1003, 0x12}},
     [](Registers& r) { r.pc = 0x1234, r.s = 0x01FE; },
     {{0x0100, 0x80}, {0x00FF, 0x02}},
     7,
     1},
    {"JSR a and RTS",
     nativeAt(0x8000),
     {0x20, 0x00, 0x90},
     {{0x7E9000, 0x60}},
     [](Registers& r) { r.pc = 0x8003; },
     {{0x01FF, 0x80}, {0x01FE, 0x02}},
     5 + 3,
     1 + 3,
     2},
    {"RTS in emulation mode wraps within page 1",
     emulationAt(0x8000, 0x01FF),
     {0x60},
     {{0x0100, 0x33}, {0x0101, 0x12}},
     [](Registers& r) { r.pc = 0x1234, r.s = 0x0101; },
     {},
     3,
     3},
    {"RTL restores the bank",
     nativeAt(0x8000),
     {0x6B},
     {{0x0200, 0x33}, {0x0201, 0x12}, {0x0202, 0x7F}},
     [](Registers& r) { r.pb = 0x7F, r.pc = 0x1234, r.s = 0x0202; },
     {},
     4,
     2},
    {"RTI in native mode restores P, PC and PB and clears the index high bytes",
     [] {
         Registers r = nativeAt(0x8000, 0);
         r.x = 0x1234, r.s = 0x01F0;
         return r;
     }(),
     {0x40},
     {{0x01F1, 0x31}, {0x01F2, 0x34}, {0x01F3, 0x12}, {0x01F4, 0x7F}},
     [](Registers& r) { r.p = 0x31, r.pb = 0x7F, r.pc = 0x1234, r.s = 0x01F4, r.x = 0x34; },
     {},
     5,
     2},
    {"RTI in emulation mode keeps PB and M and X",
     [] {
         Registers r = emulationAt(0x8000, 0x01FE);
         r.pb = 0x7E;
         return r;
     }(),
     {0x40},
     {{0x7E8000, 0x40}, {0x01FF, 0xC3}, {0x0100, 0x34}, {0x0101, 0x12}},
     [](Registers& r) { r.p = E | 0xF3, r.pc = 0x1234, r.s = 0x0101; },
     {},
     4,
     2},
    // Pushes and pulls
    {"PHA of a word",
     [] {
         Registers r = nativeAt(0x8000, X);
         r.a = 0x1234;
         return r;
     }(),
     {0x48},
     {},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x01FD; },
     {{0x01FF, 0x12}, {0x01FE, 0x34}},
     3,
     1},
    {"PHX in emulation mode wraps within page 1",
     [] {
         Registers r = emulationAt(0x8000, 0x0100);
         r.x = 0x55;
         return r;
     }(),
     {0xDA},
     {},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x01FF; },
     {{0x0100, 0x55}},
     2,
     1},
    {"PHD in emulation mode leaves page 1, and S returns",
     [] {
         Registers r = emulationAt(0x8000, 0x0100);
         r.d = 0xABCD;
         return r;
     }(),
     {0x0B},
     {},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x01FE; },
     {{0x0100, 0xAB}, {0x00FF, 0xCD}},
     3,
     1},
    {"PHB, PHK and PHP",
     [] {
         Registers r = nativeAt(0x8000, M | X | flag::C);
         r.db = 0x12;
         return r;
     }(),
     {0x8B, 0x4B, 0x08},
     {},
     [](Registers& r) { r.pc = 0x8003, r.s = 0x01FC; },
     {{0x01FF, 0x12}, {0x01FE, 0x7E}, {0x01FD, 0x31}},
     6,
     3,
     3},
    {"PLA in emulation mode wraps within page 1",
     emulationAt(0x8000, 0x01FF),
     {0x68},
     {{0x0100, 0x80}},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0100, r.a = 0x80, r.p |= flag::N; },
     {},
     2,
     2},
    {"PLY of a word",
     nativeAt(0x8000, M),
     {0x7A},
     {{0x0200, 0x00}, {0x0201, 0x00}},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0201, r.p |= flag::Z; },
     {},
     3,
     2},
    {"PLD in emulation mode leaves page 1, and S returns",
     emulationAt(0x8000, 0x01FF),
     {0x2B},
     {{0x0200, 0x34}, {0x0201, 0x12}},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0101, r.d = 0x1234; },
     {},
     3,
     2},
    {"PLB",
     nativeAt(0x8000),
     {0xAB},
     {{0x0200, 0x80}},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0200, r.db = 0x80, r.p |= flag::N; },
     {},
     2,
     2},
    {"PLP in native mode that sets X clears the index high bytes",
     [] {
         Registers r = nativeAt(0x8000, 0);
         r.x = 0x1234, r.y = 0x5678;
         return r;
     }(),
     {0x28},
     {{0x0200, 0x10}},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0200, r.p = X, r.x = 0x34, r.y = 0x78; },
     {},
     2,
     2},
    {"PLP in emulation mode keeps M and X",
     emulationAt(0x8000, 0x01FF),
     {0x28},
     {{0x0100, 0x00}},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0100, r.p = E | M | X; },
     {},
     2,
     2},
    {"PEA in emulation mode leaves page 1",
     emulationAt(0x8000, 0x0100),
     {0xF4, 0x34, 0x12},
     {},
     [](Registers& r) { r.pc = 0x8003, r.s = 0x01FE; },
     {{0x0100, 0x12}, {0x00FF, 0x34}},
     5,
     0},
    {"PEI",
     nativeAt(0x8000),
     {0xD4, 0x10},
     {{0x10, 0x34}, {0x11, 0x12}},
     [](Registers& r) { r.pc = 0x8002, r.s = 0x01FD; },
     {{0x01FF, 0x12}, {0x01FE, 0x34}},
     6,
     0},
    {"PER",
     nativeAt(0x8000),
     {0x62, 0x00, 0x01},
     {},
     [](Registers& r) { r.pc = 0x8003, r.s = 0x01FD; },
     {{0x01FF, 0x81}, {0x01FE, 0x03}},
     5,
     0},
    // Transfers and modes
    {"TSC in emulation mode loads the high byte of S",
     emulationAt(0x8000, 0x01F0),
     {0x3B},
     {},
     [](Registers& r) { r.pc = 0x8001, r.a = 0x01F0; },
     {},
     1,
     1},
    {"TCS in emulation mode keeps the stack in page 1",
     [] {
         Registers r = emulationAt(0x8000);
         r.a = 0x1234;
         return r;
     }(),
     {0x1B},
     {},
     [](Registers& r) { r.pc = 0x8001, r.s = 0x0134; },
     {},
     1,
     1},
    {"TAX with 8-bit index registers",
     [] {
         Registers r = nativeAt(0x8000, X);
         r.a = 0x1280;
         return r;
     }(),
     {0xAA},
     {},
     [](Registers& r) { r.pc = 0x8001, r.x = 0x80, r.p |= flag::N; },
     {},
     1,
     1},
    {"TXA of a word with 8-bit index registers",
     [] {
         Registers r = nativeAt(0x8000, X);
         r.a = 0x1234, r.x = 0x56;
         return r;
     }(),
     {0x8A},
     {},
     [](Registers& r) { r.pc = 0x8001, r.a = 0x0056; },
     {},
     1,
     1},
    {"XBA",
     [] {
         Registers r = nativeAt(0x8000);
         r.a = 0x0080;
         return r;
     }(),
     {0xEB},
     {},
     [](Registers& r) { r.pc = 0x8001, r.a = 0x8000, r.p |= flag::Z; },
     {},
     1,
     2},
    {"REP #$30 in emulation mode leaves M and X set",
     emulationAt(0x8000),
     {0xC2, 0x30},
     {},
     [](Registers& r) { r.pc = 0x8002; },
     {},
     2,
     1},
    {"SEP #$10 clears the index high bytes",
     [] {
         Registers r = nativeAt(0x8000, 0);
         r.x = 0x1234, r.y = 0x5678;
         return r;
     }(),
     {0xE2, 0x10},
     {},
     [](Registers& r) { r.pc = 0x8002, r.p = X, r.x = 0x34, r.y = 0x78; },
     {},
     2,
     1},
    {"REP #$02 clears Z and SEP #$80 sets only N",
     nativeAt(0x8000, M | X | flag::Z | flag::C),
     {0xC2, 0x02, 0xE2, 0x80},
     {},
     [](Registers& r) { r.pc = 0x8004, r.p = M | X | flag::N | flag::C; },
     {},
     4,
     2,
     2},
    {"XCE into emulation mode",
     [] {
         Registers r = nativeAt(0x8000, flag::C);
         r.x = 0x1234, r.s = 0x0AF0;
         return r;
     }(),
     {0xFB},
     {},
     [](Registers& r) { r.pc = 0x8001, r.p = E | M | X, r.x = 0x34, r.s = 0x01F0; },
     {},
     1,
     1},
    {"XCE out of emulation mode",
     emulationAt(0x8000),
     {0xFB},
     {},
     [](Registers& r) { r.pc = 0x8001, r.p = M | X | flag::C; },
     {},
     1,
     1},
    {"SED and CLD, SEC and CLC, CLV",
     nativeAt(0x8000, M | X | flag::V),
     {0xF8, 0x38, 0xB8, 0xD8, 0x18},
     {},
     [](Registers& r) { r.pc = 0x8005, r.p = M | X; },
     {},
     5,
     5,
     5},
    // Block moves
    {"MVN moves A + 1 bytes, one per execution",
     [] {
         Registers r = nativeAt(0x8000, 0);
         r.a = 2, r.x = 0x1000, r.y = 0x2000;
         return r;
     }(),
     {0x54, 0x7E, 0x7F},
     {{0x7F1000, 0x11}, {0x7F1001, 0x22}, {0x7F1002, 0x33}},
     [](Registers& r) { r.pc = 0x8003, r.a = 0xFFFF, r.x = 0x1003, r.y = 0x2003, r.db = 0x7E; },
     {{0x7E2000, 0x11}, {0x7E2001, 0x22}, {0x7E2002, 0x33}},
     15,
     6,
     3},
    {"MVP with 8-bit index registers wraps them within their low byte",
     [] {
         Registers r = nativeAt(0x8000, X);
         r.a = 2, r.x = 0x01, r.y = 0x00;
         return r;
     }(),
     {0x44, 0x7E, 0x7F},
     {{0x7F0001, 0x11}, {0x7F0000, 0x22}, {0x7F00FF, 0x33}},
     [](Registers& r) { r.pc = 0x8003, r.a = 0xFFFF, r.x = 0xFE, r.y = 0xFD, r.db = 0x7E; },
     {{0x7E0000, 0x11}, {0x7E00FF, 0x22}, {0x7E00FE, 0x33}},
     15,
     6,
     3},
    // Breaks
    {"BRK in native mode uses its own vector",
     nativeAt(0x8000),
     {0x00, 0xEE},
     {{0xFFE6, 0x00}, {0xFFE7, 0x90}},
     [](Registers& r) { r.pb = 0, r.pc = 0x9000, r.s = 0x01FB, r.p |= flag::I; },
     {{0x01FF, 0x7E}, {0x01FE, 0x80}, {0x01FD, 0x02}, {0x01FC, 0x30}},
     8,
     0},
    {"COP in native mode uses its own vector",
     nativeAt(0x8000, flag::D),
     {0x02, 0xEE},
     {{0xFFE4, 0x00}, {0xFFE5, 0x90}},
     [](Registers& r) { r.pb = 0, r.pc = 0x9000, r.s = 0x01FB, r.p = flag::I; },
     {{0x01FF, 0x7E}, {0x01FE, 0x80}, {0x01FD, 0x02}, {0x01FC, 0x08}},
     8,
     0},
    {"BRK in emulation mode pushes B set",
     emulationAt(0x8000, 0x0101),
     {0x00, 0xEE},
     {{0xFFFE, 0x00}, {0xFFFF, 0x90}},
     [](Registers& r) { r.pc = 0x9000, r.s = 0x01FE, r.p |= flag::I; },
     {{0x0101, 0x80}, {0x0100, 0x02}, {0x01FF, 0x30}},
     7,
     0},
    {"COP in emulation mode",
     emulationAt(0x8000),
     {0x02, 0xEE},
     {{0xFFF4, 0x00}, {0xFFF5, 0x90}},
     [](Registers& r) { r.pc = 0x9000, r.s = 0x01FC, r.p |= flag::I; },
     {{0x01FF, 0x80}, {0x01FE, 0x02}, {0x01FD, 0x30}},
     7,
     0},
    // Waiting, stopping and nothing
    {"WAI runs again", nativeAt(0x8000), {0xCB}, {}, [](Registers&) {}, {}, 2, 2, 2},
    {"STP runs again, costing only its fetch", nativeAt(0x8000), {0xDB}, {}, [](Registers&) {}, {}, 3, 0, 3},
    {"NOP", nativeAt(0x8000), {0xEA}, {}, [](Registers& r) { r.pc = 0x8001; }, {}, 1, 1},
    {"WDM at the bank end skips its byte within the bank",
     nativeAt(0xFFFF),
     {0x42},
     {},
     [](Registers& r) { r.pc = 0x0001; },
     {},
     3,
     0},
};

TEST(Control, Programs) {
    for (const Program& program : programs) {
        for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
            SCOPED_TRACE(std::string(program.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
            FlatMachine machine;
            const u32 code = static_cast<u32>(program.start.pb) << 16 | program.start.pc;
            for (std::size_t i = 0; i < program.code.size(); ++i)
                machine[code + static_cast<u32>(i)] = program.code[i];
            for (const auto& [address, value] : program.memory)
                machine[address] = value;
            loadRegisters(program.start);
            busLatch = 0xA5;
            s32 cycles = 0;
            for (int step = 0; step < program.steps; ++step)
                cycles += machine.step(dispatch);
            Registers expected = program.start;
            program.change(expected);
            EXPECT_EQ(captureRegisters(), expected);
            for (const auto& [address, value] : program.written)
                EXPECT_EQ(machine[address], value) << std::hex << address;
            EXPECT_EQ(cycles, 8 * program.busCycles + 6 * program.internalCycles);
        }
    }
}

// An IRQ or NMI costs a code access and an internal cycle before its pushes, and pushes the address of the
// instruction that would have run.
TEST(Control, InterruptEntries) {
    struct Case {
        const char* name;
        bool nmi;
        Registers start;
        u16 vector;
        u16 s;
        Bytes pushed;
        int busCycles;
    };
    const Case cases[] = {
        {"IRQ in emulation mode wraps S within page 1",
         false,
         emulationAt(0x8000, 0x0100),
         0xFFFE,
         0x01FD,
         {{0x0100, 0x80}, {0x01FF, 0x00}, {0x01FE, 0x30}},
         6},
        {"NMI in emulation mode",
         true,
         emulationAt(0x8000),
         0xFFFA,
         0x01FC,
         {{0x01FF, 0x80}, {0x01FE, 0x00}, {0x01FD, 0x30}},
         6},
        {"IRQ in native mode",
         false,
         nativeAt(0x8000),
         0xFFEE,
         0x01FB,
         {{0x01FF, 0x7E}, {0x01FE, 0x80}, {0x01FD, 0x00}, {0x01FC, 0x30}},
         7},
        {"NMI in native mode",
         true,
         nativeAt(0x8000, flag::D),
         0xFFEA,
         0x01FB,
         {{0x01FF, 0x7E}, {0x01FE, 0x80}, {0x01FD, 0x00}, {0x01FC, 0x08}},
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatMachine machine;
        machine[c.vector] = 0x34;
        machine[c.vector + 1u] = 0x12;
        loadRegisters(c.start);
        const s32 before = snesCpu.cycles;
        c.nmi ? cpu_enterNmi() : cpu_enterIrq();
        Registers expected = c.start;
        expected.pb = 0, expected.pc = 0x1234, expected.s = c.s;
        expected.p = static_cast<u16>((expected.p & ~flag::D) | flag::I);
        EXPECT_EQ(captureRegisters(), expected);
        for (const auto& [address, value] : c.pushed)
            EXPECT_EQ(machine[address], value) << std::hex << address;
        EXPECT_EQ(snesCpu.cycles - before, 8 * c.busCycles + 6);
        EXPECT_EQ(busLatch, 0x12);
    }
}

// WAI, STP and the block moves step PC back over themselves. At a block end the main loop has already taken the next
// block's pointer; PC back in the old block must fetch from the old block again.
TEST(Control, RepeatingAtABlockEndFetchesFromItsOwnBlock) {
    FlatMachine machine;
    std::vector<u8> elsewhere(0x10000, 0xEA);
    machine.mapBlock(0x7E9, elsewhere.data());
    machine.load(0x7E8FFD, {0x54, 0x7E, 0x7F}); // MVN, ending on the block's last byte
    machine.load(0x7F0000, {0x11, 0x22, 0x33});
    loadRegisters({.a = 2, .pb = 0x7E, .pc = 0x8FFD, .p = 0});
    for (int pass = 0; pass < 3; ++pass) {
        machine.step();
        EXPECT_EQ(snesCpu.codeBase, mem_blockBase(snesRegs.pc24)) << pass;
    }
    EXPECT_EQ(snesRegs.A, 0xFFFF);
    EXPECT_EQ(snesRegs.PC(), 0x9000);
    EXPECT_EQ(machine[0x7E0002], 0x33);

    machine.load(0x7E8FFF, {0xCB}); // WAI on the block's last byte
    loadRegisters({.pb = 0x7E, .pc = 0x8FFF, .p = M | X});
    for (int pass = 0; pass < 2; ++pass) {
        machine.step();
        EXPECT_EQ(snesRegs.PC(), 0x8FFF);
        EXPECT_EQ(snesCpu.codeBase, mem_blockBase(0x7E8FFF)) << pass;
        EXPECT_EQ(snesCpu.codeBase[0x8FFF], 0xCB);
    }
}

// Code whose next block lies elsewhere in host memory: a jump into another block takes that block's pointer, and
// an instruction whose bytes would run into it runs from the Slow table.
TEST(Control, BlocksThatAreNotContiguous) {
    FlatMachine machine;
    std::vector<u8> elsewhere(0x10000);
    machine.mapBlock(0x009, elsewhere.data());
    machine.load(0x008FF0, {0xD0, 0x1E}); // BNE to 0x9010
    loadRegisters(emulationAt(0x8FF0));
    EXPECT_EQ(machine.step(), 8 * 2 + 6 * 2);
    EXPECT_EQ(snesRegs.PC(), 0x9010);
    EXPECT_EQ(snesCpu.codeBase, elsewhere.data());

    // LDA a whose operand's high byte lies in the next block.
    machine.load(0x008FFE, {0xAD, 0x34});
    elsewhere[0x9000] = 0x12;
    machine[0x001234] = 0x5A;
    loadRegisters(emulationAt(0x8FFE));
    machine.step();
    EXPECT_EQ(snesRegs.A & 0xFF, 0x5A);
    EXPECT_EQ(snesRegs.PC(), 0x9001);
    EXPECT_EQ(snesCpu.codeBase, elsewhere.data());
}

} // namespace
} // namespace kazo::snes::testing
