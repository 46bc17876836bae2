// Branches, jumps, calls and returns, the stack in both modes, the mode changes, the block moves, the interrupt and
// break entries, and WAI and STP: short programs with their registers, memory and time afterwards. Code, stack and
// vectors lie where every access takes 8 master cycles.

#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

// Shorthands for the status bits in the tables below; E marks emulation mode in the tests' 16-bit
// P.
constexpr u16 E = flag::E, M = flag::M, X = flag::X, C = flag::C;

// The state before a program. The memory is written after the code and may hold more code: the JSR
// case places its RTS at 0x7E9000 this way.
struct Given {
    const char* name;
    Registers start;
    std::vector<u8> code; // at PB:PC
    Pokes memory;
};

// The state afterwards. All registers are compared, so a program must also leave the others alone,
// but of the memory only the bytes listed in written are checked.
struct Outcome {
    Registers end;
    Pokes written;
    // Both counts are totals over all the steps: JSR followed by RTS has 5 + 3 bus cycles and 1 +
    // 3 internal ones.
    int busCycles; // the opcode fetches included
    int internalCycles;
    // The number of single steps to run, which is not always the number of instructions: a block
    // move takes one step per byte, so MVN with A = 2 needs 3.
    int steps = 1;
};

// One row of the table, run as it stands through both dispatch tables.
struct Program {
    Given given;
    Outcome outcome;
};

// The opcode table that must be in force for a given P. E is tested first because emulation mode
// has a single table, whatever M and X say; in native mode those two bits pick one of four.
const OpTable& tableFor(u16 p) {
    if (p & E)
        return opTableE1;
    if (p & M)
        return p & X ? opTableM1X1 : opTableM1X0;
    return p & X ? opTableM0X1 : opTableM0X0;
}

// Emulation cases run from bank 0 and name S because many of them test its wrap. From S = 0x100,
// JSR pushes to 0x100 and 0x1FF and ends at 0x1FE, while JSL goes on down to 0xFF and 0xFE and
// only then brings S back into page 1, to 0x1FD.
Regs emulationAt(u16 s) {
    return emulation().PB(0).S(s);
}

const Program programs[] = {
    // Branches
    {{"BNE across a page, emulation", emulationAt(0x1FF).PC(0x80F0), {0xD0, 0x1E}, {}},
     {emulationAt(0x1FF).PC(0x8110), {}, 2, 2}},
    {{"BNE not taken", emulationAt(0x1FF).PC(0x80F0).P(flag::Z), {0xD0, 0x1E}, {}},
     {emulationAt(0x1FF).PC(0x80F2).P(flag::Z), {}, 2, 0}},
    {{"BNE across a page, native", native().PC(0x80F0), {0xD0, 0x1E}, {}}, {native().PC(0x8110), {}, 2, 1}},
    {{"BMI backwards", native().PC(0x8010).P(flag::N), {0x30, 0xEE}, {}}, {native().P(flag::N), {}, 2, 1}},
    {{"BCS BVS BEQ BCC BVC BPL",
      native().P(C | flag::V | flag::Z),
      {0xB0, 0, 0x70, 0, 0xF0, 0, 0x90, 0, 0x50, 0, 0x10, 0x7F},
      {}},
     {native().PC(0x808B).P(C | flag::V | flag::Z), {}, 12, 4, 6}},
    {{"BRA and BRL", native(), {0x80, 0x01, 0x00, 0x82, 0xFA, 0xFF}, {}}, {native(), {}, 5, 1, 2}},
    // Jumps
    {{"JMP a", native(), {0x4C, 0x34, 0x12}, {}}, {native().PC(0x1234), {}, 3, 0}},
    {{"JML al", native(), {0x5C, 0x56, 0x34, 0x12}, {}}, {native().PB(0x12).PC(0x3456), {}, 4, 0}},
    {{"JMP (a), pointer in bank 0", native(), {0x6C, 0x00, 0x10}, pointer(0x1000, 0x5678)},
     {native().PC(0x5678), {}, 5, 0}},
    {{"JMP (a,x), pointer in the program bank", native().X(4), {0x7C, 0x00, 0x10}, pointer(0x7E1004, 0x5678)},
     {native().X(4).PC(0x5678), {}, 5, 1}},
    {{"JML [a]", native(), {0xDC, 0x00, 0x10}, pointer(0x1000, 0x345678, 3)}, {native().PB(0x34).PC(0x5678), {}, 6, 0}},
    // Calls and returns
    {{"JSR a, emulation, S wraps in page 1", emulationAt(0x100), {0x20, 0x34, 0x12}, {}},
     {emulationAt(0x1FE).PC(0x1234), {{0x100, 0x80}, {0x1FF, 0x02}}, 5, 1}},
    {{"JSL, emulation, out of page 1", emulationAt(0x100), {0x22, 0x56, 0x34, 0x12}, {}},
     {emulationAt(0x1FD).PB(0x12).PC(0x3456), {{0x100, 0x00}, {0xFF, 0x80}, {0xFE, 0x03}}, 7, 0}},
    {{"JSR (a,x), emulation, out of page 1", emulationAt(0x100).X(2), {0xFC, 0x00, 0x10}, pointer(0x1002, 0x1234)},
     {emulationAt(0x1FE).X(2).PC(0x1234), {{0x100, 0x80}, {0xFF, 0x02}}, 7, 1}},
    {{"JSR a, then RTS", native(), {0x20, 0x00, 0x90}, {{0x7E9000, 0x60}}},
     {native().PC(0x8003), {{0x1FF, 0x80}, {0x1FE, 0x02}}, 5 + 3, 1 + 3, 2}},
    {{"RTS, emulation, S wraps in page 1", emulationAt(0x1FF), {0x60}, pointer(0x100, 0x1233)},
     {emulationAt(0x101).PC(0x1234), {}, 3, 3}},
    {{"RTL", native(), {0x6B}, pointer(0x200, 0x7F1233, 3)}, {native().S(0x202).PB(0x7F).PC(0x1234), {}, 4, 2}},
    {{"RTI, native, sets X", native(0).X(0x1234).S(0x1F0), {0x40}, pointer(0x1F1, 0x7F123431, 4)},
     {native(0x31).X(0x34).S(0x1F4).PB(0x7F).PC(0x1234), {}, 5, 2}},
    {{"RTI, emulation, keeps PB, M, X",
      emulationAt(0x1FE).PB(0x7E),
      {0x40},
      {{0x1FF, 0xC3}, {0x100, 0x34}, {0x101, 0x12}}},
     {emulationAt(0x101).PB(0x7E).PC(0x1234).onlyP(E | 0xF3), {}, 4, 2}},
    // Pushes and pulls
    {{"PHA of a word", native(X).A(0x1234), {0x48}, {}},
     {native(X).A(0x1234).S(0x1FD).PC(0x8001), {{0x1FF, 0x12}, {0x1FE, 0x34}}, 3, 1}},
    {{"PHX, emulation, S wraps in page 1", emulationAt(0x100).X(0x55), {0xDA}, {}},
     {emulationAt(0x1FF).X(0x55).PC(0x8001), {{0x100, 0x55}}, 2, 1}},
    {{"PHD, emulation, out of page 1", emulationAt(0x100).D(0xABCD), {0x0B}, {}},
     {emulationAt(0x1FE).D(0xABCD).PC(0x8001), {{0x100, 0xAB}, {0xFF, 0xCD}}, 3, 1}},
    {{"PHB, PHK and PHP", native(M | X | C).DB(0x12), {0x8B, 0x4B, 0x08}, {}},
     {native(M | X | C).DB(0x12).S(0x1FC).PC(0x8003), {{0x1FF, 0x12}, {0x1FE, 0x7E}, {0x1FD, 0x31}}, 6, 3, 3}},
    {{"PLA, emulation, S wraps in page 1", emulationAt(0x1FF), {0x68}, {{0x100, 0x80}}},
     {emulationAt(0x100).A(0x80).P(flag::N).PC(0x8001), {}, 2, 2}},
    {{"PLY of a word", native(M).Y(5), {0x7A}, pointer(0x200, 0)},
     {native(M).S(0x201).P(flag::Z).PC(0x8001), {}, 3, 2}},
    {{"PLD, emulation, out of page 1", emulationAt(0x1FF), {0x2B}, pointer(0x200, 0x1234)},
     {emulationAt(0x101).D(0x1234).PC(0x8001), {}, 3, 2}},
    {{"PLB", native(), {0xAB}, {{0x200, 0x80}}}, {native().S(0x200).DB(0x80).P(flag::N).PC(0x8001), {}, 2, 2}},
    {{"PLP, native, sets X", native(0).X(0x1234).Y(0x5678), {0x28}, {{0x200, 0x10}}},
     {native(X).X(0x34).Y(0x78).S(0x200).PC(0x8001), {}, 2, 2}},
    {{"PLP, emulation, keeps M and X", emulationAt(0x1FF), {0x28}, {{0x100, 0x00}}},
     {emulationAt(0x100).PC(0x8001), {}, 2, 2}},
    {{"PEA, emulation, out of page 1", emulationAt(0x100), {0xF4, 0x34, 0x12}, {}},
     {emulationAt(0x1FE).PC(0x8003), {{0x100, 0x12}, {0xFF, 0x34}}, 5, 0}},
    {{"PEI", native(), {0xD4, 0x10}, pointer(0x10, 0x1234)},
     {native().S(0x1FD).PC(0x8002), {{0x1FF, 0x12}, {0x1FE, 0x34}}, 6, 0}},
    {{"PER", native(), {0x62, 0x00, 0x01}, {}}, {native().S(0x1FD).PC(0x8003), {{0x1FF, 0x81}, {0x1FE, 0x03}}, 5, 0}},
    // Transfers and modes
    {{"TSC, emulation", emulationAt(0x1F0), {0x3B}, {}}, {emulationAt(0x1F0).A(0x1F0).PC(0x8001), {}, 1, 1}},
    {{"TCS, emulation", emulationAt(0x1FF).A(0x1234), {0x1B}, {}}, {emulationAt(0x134).A(0x1234).PC(0x8001), {}, 1, 1}},
    {{"TAX, 8-bit index", native(X).A(0x1280), {0xAA}, {}},
     {native(X).A(0x1280).X(0x80).P(flag::N).PC(0x8001), {}, 1, 1}},
    {{"TXA of a word, 8-bit index", native(X).A(0x1234).X(0x56), {0x8A}, {}},
     {native(X).A(0x56).X(0x56).PC(0x8001), {}, 1, 1}},
    {{"XBA", native().A(0x0080), {0xEB}, {}}, {native().A(0x8000).P(flag::Z).PC(0x8001), {}, 1, 2}},
    {{"REP #$30, emulation", emulationAt(0x1FF), {0xC2, 0x30}, {}}, {emulationAt(0x1FF).PC(0x8002), {}, 2, 1}},
    {{"SEP #$10", native(0).X(0x1234).Y(0x5678), {0xE2, 0x10}, {}}, {native(X).X(0x34).Y(0x78).PC(0x8002), {}, 2, 1}},
    {{"REP #$02 clears Z, SEP #$80 sets N", native(M | X | flag::Z | C), {0xC2, 0x02, 0xE2, 0x80}, {}},
     {native(M | X | flag::N | C).PC(0x8004), {}, 4, 2, 2}},
    {{"XCE into emulation", native(C).X(0x1234).S(0x0AF0), {0xFB}, {}},
     {native(E | M | X).X(0x34).S(0x1F0).PC(0x8001), {}, 1, 1}},
    {{"XCE out of emulation", emulationAt(0x1FF), {0xFB}, {}},
     {emulationAt(0x1FF).onlyP(M | X | C).PC(0x8001), {}, 1, 1}},
    {{"SED, SEC, CLV, CLD, CLC", native(M | X | flag::V), {0xF8, 0x38, 0xB8, 0xD8, 0x18}, {}},
     {native().PC(0x8005), {}, 5, 5, 5}},
    // Block moves
    {{"MVN moves A + 1 bytes", native(0).A(2).X(0x1000).Y(0x2000), {0x54, 0x7E, 0x7F}, pointer(0x7F1000, 0x332211, 3)},
     {native(0).A(0xFFFF).X(0x1003).Y(0x2003).PC(0x8003), pointer(0x7E2000, 0x332211, 3), 15, 6, 3}},
    {{"MVP, 8-bit index wraps",
      native(X).A(2).X(1),
      {0x44, 0x00, 0x7F},
      {{0x7F0001, 0x11}, {0x7F0000, 0x22}, {0x7F00FF, 0x33}}},
     {native(X).A(0xFFFF).X(0xFE).Y(0xFD).DB(0).PC(0x8003), {{0, 0x11}, {0xFF, 0x22}, {0xFE, 0x33}}, 15, 6, 3}},
    // Breaks
    {{"BRK, native, own vector", native(), {0x00, 0xEE}, pointer(0xFFE6, 0x9000)},
     {native(M | X | flag::I).PB(0).PC(0x9000).S(0x1FB), pointer(0x1FC, 0x7E800230, 4), 8, 0}},
    {{"COP, native, own vector, clears D", native(flag::D), {0x02, 0xEE}, pointer(0xFFE4, 0x9000)},
     {native(flag::I).PB(0).PC(0x9000).S(0x1FB), pointer(0x1FC, 0x7E800208, 4), 8, 0}},
    {{"BRK, emulation, pushes B", emulationAt(0x101), {0x00, 0xEE}, pointer(0xFFFE, 0x9000)},
     {emulationAt(0x1FE).P(flag::I).PC(0x9000), {{0x101, 0x80}, {0x100, 0x02}, {0x1FF, 0x30}}, 7, 0}},
    {{"COP, emulation", emulationAt(0x1FF), {0x02, 0xEE}, pointer(0xFFF4, 0x9000)},
     {emulationAt(0x1FC).P(flag::I).PC(0x9000), {{0x1FF, 0x80}, {0x1FE, 0x02}, {0x1FD, 0x30}}, 7, 0}},
    // Waiting, stopping and nothing
    {{"WAI runs again", native(), {0xCB}, {}}, {native(), {}, 2, 2, 2}},
    {{"STP runs again, costing only its fetch", native(), {0xDB}, {}}, {native(), {}, 3, 0, 3}},
    {{"NOP", native(), {0xEA}, {}}, {native().PC(0x8001), {}, 1, 1}},
    {{"WDM at the bank end", native().PC(0xFFFF), {0x42}, {}}, {native().PC(0x0001), {}, 3, 0}},
};

TEST(Control, Programs) {
    static FlatMachine machine;
    for (const Program& program : programs) {
        const Given& given = program.given;
        const Outcome& outcome = program.outcome;
        for (const Dispatch dispatch : {Dispatch::Fast, Dispatch::Slow}) {
            SCOPED_TRACE(std::string(given.name) + (dispatch == Dispatch::Slow ? ", Slow" : ""));
            // Otherwise the bytes pushed by the Fast run would still be there, and the Slow run's
            // check of written could pass without a push.
            std::fill(machine.bytes().begin(), machine.bytes().end(), u8{0});
            // The code starts at the case's own PB:PC. The address then counts on linearly and
            // does not wrap in the bank, so a program must not run over the bank's end.
            u32 address = static_cast<u32>(given.start.pb) << 16 | given.start.pc;
            for (const u8 byte : given.code)
                machine[address++] = byte;
            // Sets up pointers, vectors, stack contents for the pulls and any code outside the
            // main program.
            for (const auto& [at, value] : given.memory)
                machine[at] = value;
            loadRegisters(given.start);
            s32 cycles = 0;
            // The time is summed over the steps and compared once. For the three passes of MVN
            // that is 8 * 15 + 6 * 6 = 156.
            for (int step = 0; step < outcome.steps; ++step)
                cycles += machine.step(dispatch);
            EXPECT_EQ(captureRegisters(), outcome.end);
            // The table has to follow P. REP, SEP, PLP, RTI and XCE can change the register widths
            // or the mode, and the next instruction would otherwise be decoded with the old ones.
            EXPECT_EQ(cpuExec.opTable, tableFor(outcome.end.p).data());
            for (const auto& [at, value] : outcome.written)
                EXPECT_EQ(machine[at], value) << std::hex << at;
            EXPECT_EQ(cycles, 8 * outcome.busCycles + 6 * outcome.internalCycles);
        }
    }
}

// An IRQ or NMI costs a code access and an internal cycle before its pushes, and pushes the address of the
// instruction that would have run.
TEST(Control, InterruptEntries) {
    // An entry is called directly, without a program. Each case gives the vector to be read, the S
    // expected afterwards and the bytes expected on the stack; the other expected registers are
    // derived from start.
    struct Case {
        const char* name;
        bool nmi;
        Registers start;
        u16 vector;
        u16 s;
        Pokes pushed;
        int busCycles;
    };
    const Case cases[] = {
        {"IRQ, emulation, S wraps in page 1",
         false,
         emulationAt(0x100),
         0xFFFE,
         0x1FD,
         {{0x100, 0x80}, {0x1FF, 0x00}, {0x1FE, 0x30}},
         6},
        {"NMI, emulation", true, emulationAt(0x1FF), 0xFFFA, 0x1FC, {{0x1FF, 0x80}, {0x1FE, 0x00}, {0x1FD, 0x30}}, 6},
        {"IRQ, native",
         false,
         native(),
         0xFFEE,
         0x1FB,
         {{0x1FF, 0x7E}, {0x1FE, 0x80}, {0x1FD, 0x00}, {0x1FC, 0x30}},
         7},
        {"NMI, native, clears D",
         true,
         native(flag::D),
         0xFFEA,
         0x1FB,
         {{0x1FF, 0x7E}, {0x1FE, 0x80}, {0x1FD, 0x00}, {0x1FC, 0x08}},
         7},
    };
    FlatMachine machine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector points to 0x1234, in the order low byte, high byte.
        machine[c.vector] = 0x34;
        machine[c.vector + 1u] = 0x12;
        loadRegisters(c.start);
        // The entry adds to the running cycle count, so only the difference is compared.
        const s32 before = snesCpu.cycles;
        c.nmi ? cpu_enterNmi() : cpu_enterIrq();
        // Starting from a copy means that any register not changed here must come through the
        // entry untouched.
        Registers expected = c.start;
        expected.pb = 0, expected.pc = 0x1234, expected.s = c.s;
        expected.p = static_cast<u16>((expected.p & ~flag::D) | flag::I);
        EXPECT_EQ(captureRegisters(), expected);
        for (const auto& [address, value] : c.pushed)
            EXPECT_EQ(machine[address], value) << std::hex << address;
        // Native mode makes one code access, four pushes and two vector reads, 8 * 7 + 6 = 62 in
        // all. Emulation mode does not push the program bank and takes 54.
        EXPECT_EQ(snesCpu.cycles - before, 8 * c.busCycles + 6);
        // The high byte of the vector is the last one read.
        EXPECT_EQ(busLatch, 0x12);
    }
}

// MVN and WAI on the last bytes of a block whose successor lies elsewhere in host memory: they run from the Slow
// table, and each pass of the loop fetches them from their own block again.
TEST(Control, RepeatingAtABlockEnd) {
    FlatMachine machine;
    // A full 64 KiB, although only one block of it is mapped, because a block's pointer is indexed
    // with the whole 16-bit offset in the bank.
    std::vector<u8> elsewhere(0x10000, 0xEA);
    // Block numbers count 4 KiB: 0x7E9 covers 0x7E9000 to 0x7E9FFF, right behind the code placed
    // below.
    machine.mapBlock(0x7E9, elsewhere.data());
    machine.load(0x7E8FFD, {0x54, 0x7E, 0x7F}); // MVN, ending on the block's last byte
    machine.load(0x7F0000, {0x11, 0x22, 0x33});
    // A holds the byte count less one, so three bytes move, from 0x7F0000 to 0x7E0000.
    loadRegisters(native(0).A(2).PC(0x8FFD));
    // Each pass is a full instruction: three code bytes, a read, a write and two internal cycles,
    // 52 in all. PC stays on the MVN until A has run past 0.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(machine.step(), 8 * 5 + 6 * 2) << pass;
    // Only the last pass moves PC on, to 0x9000, which is the first byte of the separately mapped
    // block.
    EXPECT_EQ(captureRegisters(), Registers(native(0).A(0xFFFF).X(3).Y(3).PC(0x9000)));
    EXPECT_EQ(machine[0x7E0002], 0x33);

    machine.load(0x7E8FFF, {0xCB}); // WAI on the block's last byte
    loadRegisters(native().PC(0x8FFF));
    // WAI costs its fetch and one internal cycle each time, and PC has to stay at 0x8FFF. A second
    // pass shows that the repeat fetches it properly again.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(machine.step(), 8 + 6) << pass;
        EXPECT_EQ(snesRegs.PC(), 0x8FFF);
        EXPECT_EQ(snesCpu.inWai, 1);
    }
}

// Code whose next block lies elsewhere in host memory: a branch into another block takes that block's pointer, and
// an instruction whose bytes run into it runs from the Slow table.
TEST(Control, BlocksThatAreNotContiguous) {
    FlatMachine machine;
    std::vector<u8> elsewhere(0x10000);
    machine.mapBlock(0x009, elsewhere.data());
    // The offset counts from the next instruction: 0x8FF2 + 0x1E = 0x9010. Z is clear, so the
    // branch is taken.
    machine.load(0x008FF0, {0xD0, 0x1E}); // BNE to 0x9010
    loadRegisters(emulationAt(0x1FF).PC(0x8FF0));
    // Two internal cycles, one for taking the branch and one for crossing a page in emulation
    // mode.
    EXPECT_EQ(machine.step(), 8 * 2 + 6 * 2);
    EXPECT_EQ(snesRegs.PC(), 0x9010);
    // Had the old block's pointer been kept, the next fetch would come from the wrong host memory.
    EXPECT_EQ(snesCpu.codeBase, elsewhere.data());

    // LDA a whose operand's high byte lies in the next block.
    machine.load(0x008FFE, {0xAD, 0x34});
    // Address 0x009000 lies at index 0x9000 of the array, not at its start. Together with the 0x34
    // at 0x8FFF it makes the operand 0x1234.
    elsewhere[0x9000] = 0x12;
    machine[0x7E1234] = 0x5A;
    loadRegisters(emulationAt(0x1FF).PC(0x8FFE));
    machine.step();
    // Emulation mode loads a byte, so only the low half of A is compared.
    EXPECT_EQ(snesRegs.A & 0xFF, 0x5A);
    EXPECT_EQ(snesRegs.PC(), 0x9001);
    // PC has moved into the second block, so the code pointer must have followed it, here without
    // a jump.
    EXPECT_EQ(snesCpu.codeBase, elsewhere.data());
}

// WDM skips its signature byte, but reads the byte after it too, from the next bank at a bank end. Bank 0xC0 is fast
// ROM here, bank 0xBF's offset 0 is not.
TEST(Control, WdmReadsOnIntoTheNextBank) {
    FlatMachine machine;
    machine.load(0xBFFFFE, {0x42});
    snesCpu.fastRomCycles = 6;
    loadRegisters(native().PB(0xBF).PC(0xFFFE));
    // The opcode, the signature byte and the byte at 0xC00000 take 6 cycles each. A read that
    // wrapped to 0xBF0000 would give a different time.
    EXPECT_EQ(machine.step(), 6 + 6 + 6);
    // PC itself does wrap: two bytes on from 0xFFFE it is 0 in the same bank, although the extra
    // read went to the next one.
    EXPECT_EQ(snesRegs.pc24, 0xBF0000u);
}

// STP costs only its opcode fetch, which the main loop charges without running the events; STP runs those due.
TEST(Control, StpLetsTheEventsRun) {
    FlatMachine machine;
    machine.load(0x7E8000, {0xDB});
    loadRegisters(native());
    snesCpu.pendingEvent = EV_DRAW;
    // The event is 4 cycles away and the opcode fetch takes 8, so it is already due when STP
    // itself runs.
    snesCpu.nextEventCycle = snesCpu.cycles + 4;
    machine.step();
    // With the draw event done, the refresh is the next one pending, at its own time in the line.
    EXPECT_EQ(snesCpu.pendingEvent, EV_REFRESH);
    EXPECT_EQ(snesCpu.nextEventCycle, snesTimings.refreshCycle);
}

// Code without a direct pointer fetches each operand byte at its own address's access time.
TEST(Control, CodeWithoutADirectPointer) {
    FlatMachine machine;
    machine.load(0x001FFE, {0xAD, 0x34, 0x12}); // LDA $1234, its last byte in the 6-cycle area
    // The data bank is 0, so the operand is read from 0x001234, where an access takes 8 cycles.
    loadRegisters(emulationAt(0x1FF).DB(0).PC(0x1FFE));
    // The opcode at 0x1FFE and the low byte at 0x1FFF take 8 each, the high byte at 0x2000 takes 6
    // and the data 8, so 30. One access time for the whole instruction would give 32.
    EXPECT_EQ(machine.step(Dispatch::Slow), 8 + 8 + 6 + 8);
    EXPECT_EQ(snesRegs.PC(), 0x2001);
}

} // namespace
} // namespace kazo::snes::testing
