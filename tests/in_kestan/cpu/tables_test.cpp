// The handler tables: the choice of table by E, M and X, the sizes the main loop tests block ends with, and the
// specialised handlers against the Slow ones, which decide the widths and the mode at run time.

#include "in_kestan/cpu/isa.h"
#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kazo::snes::testing {
namespace {

TEST(Tables, FollowEmulationAndTheWidths) {
    struct Case {
        u16 p;
        const OpTable* table;
        const SizeTable* sizes;
    };
    const Case cases[] = {
        {flag::E | flag::M | flag::X, &opTableE1, &instrSizeM1X1},
        {flag::M | flag::X, &opTableM1X1, &instrSizeM1X1},
        {flag::M, &opTableM1X0, &instrSizeM1X0},
        {flag::X, &opTableM0X1, &instrSizeM0X1},
        {0, &opTableM0X0, &instrSizeM0X0},
    };
    for (const Case& c : cases) {
        snesRegs.P = c.p;
        cpu_selectOpTables();
        EXPECT_EQ(cpuExec.opTable, c.table->data()) << c.p;
        EXPECT_EQ(cpuExec.sizeTable, c.sizes->data()) << c.p;
    }
}

// Sizes from the 65c816's opcode matrix: one opcode of each form.
TEST(Tables, SizesOfInstructions) {
    struct Case {
        u8 opcode;
        u8 m1x1, m1x0, m0x1, m0x0;
    };
    const Case cases[] = {
        {0xEA, 1, 1, 1, 1}, {0x0A, 1, 1, 1, 1}, {0x48, 1, 1, 1, 1}, {0xA9, 2, 2, 3, 3}, {0xA2, 2, 3, 2, 3},
        {0xC0, 2, 3, 2, 3}, {0x89, 2, 2, 3, 3}, {0xC2, 2, 2, 2, 2}, {0x00, 2, 2, 2, 2}, {0x02, 2, 2, 2, 2},
        {0x42, 2, 2, 2, 2}, {0xA5, 2, 2, 2, 2}, {0xB1, 2, 2, 2, 2}, {0x10, 2, 2, 2, 2}, {0xF4, 3, 3, 3, 3},
        {0x62, 3, 3, 3, 3}, {0x82, 3, 3, 3, 3}, {0x54, 3, 3, 3, 3}, {0x44, 3, 3, 3, 3}, {0xAD, 3, 3, 3, 3},
        {0x7C, 3, 3, 3, 3}, {0xDC, 3, 3, 3, 3}, {0x22, 4, 4, 4, 4}, {0x5C, 4, 4, 4, 4}, {0xBF, 4, 4, 4, 4},
        {0xD4, 2, 2, 2, 2}, {0xE2, 2, 2, 2, 2}, {0xCB, 1, 1, 1, 1}, {0x9E, 3, 3, 3, 3}, {0x6B, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(instrSizeM1X1[c.opcode], c.m1x1) << int(c.opcode);
        EXPECT_EQ(instrSizeM1X0[c.opcode], c.m1x0) << int(c.opcode);
        EXPECT_EQ(instrSizeM0X1[c.opcode], c.m0x1) << int(c.opcode);
        EXPECT_EQ(instrSizeM0X0[c.opcode], c.m0x0) << int(c.opcode);
    }
    int total = 0;
    for (const u8 size : instrSizeM1X1)
        total += size;
    // Counted from the matrix: 50 opcodes of one byte, 127 of two, 61 of three and 18 of four; 16-bit registers
    // widen the 12 immediates.
    EXPECT_EQ(total, 1 * 50 + 2 * 127 + 3 * 61 + 4 * 18);
    total = 0;
    for (const u8 size : instrSizeM0X0)
        total += size;
    EXPECT_EQ(total, 1 * 50 + 2 * 127 + 3 * 61 + 4 * 18 + 12);
}

// The main loop lets a fast handler read through the code pointer only as far as the size table says. Each
// instruction here lies alone at the end of its own allocation, so that a read beyond is an overflow that the
// sanitizers catch, and an operand byte less shows in PC.
TEST(Tables, FastHandlersReadNoFurtherThanTheirSize) {
    const std::pair<const OpTable*, u16> modes[] = {{&opTableE1, flag::E | flag::M | flag::X},
                                                    {&opTableM1X1, flag::M | flag::X},
                                                    {&opTableM1X0, flag::M},
                                                    {&opTableM0X1, flag::X},
                                                    {&opTableM0X0, 0}};
    FlatMachine machine(FlatMachine::AllBanksAlike);
    for (const auto& [table, p] : modes) {
        for (u32 opcode = 0; opcode < 256; ++opcode) {
            loadRegisters(native(p).PB(0x7E).PC(0x8000).A(0x8000).S(0x01F0));
            const u8 size = cpuExec.sizeTable[opcode];
            std::vector<u8> code(size, 0x01);
            code[0] = static_cast<u8>(opcode);
            snesCpu.codeBase = code.data() - 0x8000;
            snesRegs.setPC(0x8001);
            // The handler hands back where it leaves PB:PC and the clock.
            const HandlerExit exit = callHandler((*table)[opcode], snesRegs.pc24, snesCpu.cycles);
            EXPECT_EQ(exit.pc24, snesRegs.pc24) << "opcode " << opcode << ", P " << p;
            EXPECT_EQ(exit.cycles, snesCpu.cycles) << "opcode " << opcode << ", P " << p;
            using enum isa::Family;
            constexpr isa::Family movesPc[] = {Branch, Brl, Jump, Jsr, Jsl, Rts, Rtl, Rti, Brk, Cop, Wai, Stp, Move};
            const bool flows = std::ranges::find(movesPc, isa::decode(opcode).family) != std::end(movesPc);
            if (!flows) {
                EXPECT_EQ(snesRegs.PC(), 0x8000 + size) << "opcode " << opcode << ", P " << p;
            }
            snesCpu.codeBase = nullptr;
        }
    }
}

// Everything a handler can change.
struct Outcome {
    Registers registers;
    u8 busLatch;
    s32 cycles;
    u32 pendingI;
    u8 inWai;
    const OpHandler* table;
    u32 dbBase;
    u8* codeBase;
    std::vector<u8> memory;
};

Outcome run(FlatMachine& machine, const std::vector<u8>& image, const Registers& start, u8 latch,
            const OpTable& table) {
    machine.bytes() = image;
    loadRegisters(start);
    busLatch = latch;
    snesTimings.iFlagPending = 0;
    snesCpu.inWai = 0;
    const s32 cycles = machine.stepWith(table);
    return {captureRegisters(), busLatch,       cycles,           snesTimings.iFlagPending, snesCpu.inWai,
            cpuExec.opTable,    cpuExec.dbBase, snesCpu.codeBase, machine.bytes()};
}

// From random states in each mode, every opcode's specialised handler does what the Slow one does in that mode. All
// banks show the same 64 KB, so a word that runs on into the next bank reads what one that wraps within its bank
// reads; those wraps are tested on their own.
TEST(Tables, SpecialisedHandlersAgreeWithTheSlowOnes) {
    struct Mode {
        const OpTable* table;
        u16 p;
    };
    const Mode modes[] = {{&opTableE1, flag::E | flag::M | flag::X},
                          {&opTableM1X1, flag::M | flag::X},
                          {&opTableM1X0, flag::M},
                          {&opTableM0X1, flag::X},
                          {&opTableM0X0, 0}};
    std::mt19937 random(816);
    FlatMachine machine(FlatMachine::AllBanksAlike);
    std::vector<u8> image(0x10000);
    for (u32 opcode = 0; opcode < 256; ++opcode) {
        for (u8& byte : image)
            byte = static_cast<u8>(random());
        for (const Mode& mode : modes) {
            for (int trial = 0; trial < 6; ++trial) {
                Registers start;
                start.a = static_cast<u16>(random());
                start.x = static_cast<u16>(random());
                start.y = static_cast<u16>(random());
                start.s = static_cast<u16>(random());
                start.d = static_cast<u16>(trial % 2 ? random() & 0xFF00 : random());
                start.db = static_cast<u8>(random());
                start.pb = static_cast<u8>(random());
                // ROM speed throughout, and all bytes of the instruction in one block.
                start.pc = static_cast<u16>(0x8000 | (random() & 0x7000) | (random() % 0xFFB));
                start.p = static_cast<u16>((random() & 0xCF) | mode.p);
                if (start.p & flag::X)
                    start.x &= 0xFF, start.y &= 0xFF;
                if (start.p & flag::E)
                    setHighByte(start.s, 1);
                const u8 latch = static_cast<u8>(random());
                image[(static_cast<u32>(start.pb) << 16 | start.pc) & 0xFFFF] = static_cast<u8>(opcode);

                const Outcome fast = run(machine, image, start, latch, *mode.table);
                const Outcome slow = run(machine, image, start, latch, opTableSlow);
                SCOPED_TRACE(::testing::Message() << "opcode " << std::hex << opcode << " from " << start);
                EXPECT_EQ(fast.registers, slow.registers);
                EXPECT_EQ(fast.cycles, slow.cycles);
                EXPECT_EQ(fast.pendingI, slow.pendingI);
                EXPECT_EQ(fast.inWai, slow.inWai);
                EXPECT_EQ(fast.table, slow.table);
                EXPECT_EQ(fast.dbBase, slow.dbBase);
                EXPECT_EQ(fast.codeBase, slow.codeBase);
                EXPECT_TRUE(fast.memory == slow.memory);
                // The bus-fetched operands of JSL and JSR (a,x) leave other bytes on the bus.
                if (opcode != 0x22 && opcode != 0xFC) {
                    EXPECT_EQ(fast.busLatch, slow.busLatch);
                }
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

} // namespace
} // namespace kazo::snes::testing
