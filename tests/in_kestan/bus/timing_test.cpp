// The clock: frame and line lengths, V-blank and its NMI, the H/V timer, the main loop and the reset.

#include "console.h"
#include "in_kestan/bus/ppu.h"
#include "in_kestan/cpu/cpu.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {
namespace {

constexpr u8 JMP = 0x4C;
constexpr u8 WAI = 0xCB;

// `JMP $8000` at the reset address, and `JMP $9000` at the NMI handler's.
Cartridge Looping() {
    Cartridge cartridge{.nmiVector = 0x9000, .code = {JMP, 0x00, 0x80}};
    return cartridge;
}

void LoadLooping() {
    Bytes image = Looping().Build();
    const u8 handler[] = {JMP, 0x00, 0x90};
    // Image offset 0x1000 is bus address 0x9000 in this map, where the NMI vector points.
    std::copy(std::begin(handler), std::end(handler), image.begin() + 0x1000);
    Load(image);
}

// The line time at each of the next `count` V-blank starts.
std::vector<s64> VBlankTimes(u32 count) {
    std::vector<s64> times;
    while (times.size() < count) {
        // Without clearing the flag, the next wait would end at once on the V-blank already
        // counted.
        snesCpu.flags &= ~FRAME_DONE;
        // If the wait fails, the list stays short, so callers must check its size before indexing.
        if (!PassUntil([] { return (snesCpu.flags & FRAME_DONE) != 0; }))
            break;
        times.push_back(LineTime());
    }
    return times;
}

TEST(Timing, FramesHaveTheirLinesAndEveryOtherOneIsShorter) {
    const struct {
        u8 region;
        bool interlace;
        s64 first, second;
    } cases[] = {
        {1, false, 262 * 1364 - 4, 262 * 1364},
        {2, false, 312 * 1364 - 4, 312 * 1364},
        {1, true, 262 * 1364, 263 * 1364},
        {2, true, 312 * 1364, 313 * 1364},
    };
    for (const auto& c : cases) {
        Load(Cartridge{.region = c.region});
        if (c.interlace)
            mem_write8(1, 0x002133);
        const std::vector<s64> times = VBlankTimes(4);
        ASSERT_EQ(times.size(), 4u);
        // The span between two V-blank starts is one frame. Without interlace, every other one
        // loses 4 cycles: 262 * 1364 - 4 = 357364. With interlace, every other one gains a whole
        // line instead.
        EXPECT_EQ(times[2] - times[1], c.first) << int(c.region) << c.interlace;
        EXPECT_EQ(times[3] - times[2], c.second) << int(c.region) << c.interlace;
        EXPECT_EQ(times[0], 225 * 1364) << "V-blank starts after line 224";
    }
}

TEST(Timing, VBlankRaisesTheNmiAndTheStatusFlags) {
    Load(Cartridge{});
    busLatch = 0;
    mem_write8(0x80, 0x004200);
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 10 && snesCpu.cycles > 100; }));
    EXPECT_EQ(cpuio_read(0x4212), 0x00);
    ASSERT_TRUE(PassUntil([] { return snesCpu.cycles >= 996; }));
    EXPECT_EQ(cpuio_read(0x4212), 0x40) << "H-blank";
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 11; }));
    // Set by hand, since the wait may stop later in the line, after the H-blank flag has dropped.
    snesCpu.cycles = 2;
    EXPECT_EQ(cpuio_read(0x4212), 0x40) << "H-blank lasts into the next line";

    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 225; }));
    EXPECT_TRUE(snesCpu.flags & FRAME_DONE);
    EXPECT_TRUE(snesCpu.nmiRequested);
    EXPECT_EQ(snesTimings.nmiLineCycle, 12);
    // Bit 7 is the NMI flag, and the 2 below it stays after the flag is cleared.
    EXPECT_EQ(cpuio_read(0x4210), 0x82);
    EXPECT_EQ(cpuio_read(0x4210), 0x02) << "reading clears the flag";
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 226 && snesCpu.cycles > 100; }));
    EXPECT_EQ(cpuio_read(0x4212), 0x81) << "V-blank, and the joypads are being read";
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 228 && snesCpu.cycles > 100; }));
    EXPECT_EQ(cpuio_read(0x4212), 0x80);
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 0; }));
    EXPECT_EQ(cpuio_read(0x4210), 0x02);
}

TEST(Timing, EnablingTheNmiInsideVBlankRaisesItLate) {
    Load(Cartridge{});
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 230; }));
    mem_write8(0x80, 0x004200);
    EXPECT_EQ(snesTimings.iFlagPending & pendingNmi, pendingNmi);

    Load(Cartridge{});
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 230; }));
    // The only difference from the first half: this read clears the NMI flag, so enabling
    // afterwards finds nothing to raise.
    cpuio_read(0x4210);
    mem_write8(0x80, 0x004200);
    EXPECT_EQ(snesTimings.iFlagPending, 0u) << "not once the flag has been read";
}

TEST(Timing, TheTimerFiresAtItsLineAndDot) {
    const struct {
        bool h, v;
        u16 hPosition, vPosition;
        s32 line, cycle;
    } cases[] = {
        {true, false, 100, 0, 0, 414}, {true, false, 10, 0, 1, 54},       {false, true, 0, 10, 10, 10},
        {false, true, 0, 0, 0, 232},   {true, true, 200, 20, 20, 814},    {true, true, 0, 5, 5, 10},
        {true, true, 330, 6, 6, 1338}, {true, true, 300, 261, 261, 1214},
    };
    for (const auto& c : cases) {
        Load(Cartridge{});
        mem_write8(static_cast<u8>(c.hPosition), 0x004207);
        mem_write8(static_cast<u8>(c.hPosition >> 8), 0x004208);
        mem_write8(static_cast<u8>(c.vPosition), 0x004209);
        mem_write8(static_cast<u8>(c.vPosition >> 8), 0x00420A);
        mem_write8((c.h ? 0x10 : 0) | (c.v ? 0x20 : 0), 0x004200);
        ASSERT_TRUE(PassUntil([] { return snesCpu.cycles >= snesTimings.irqNextCycle; }));
        EXPECT_EQ(snesCpu.scanline, c.line) << c.hPosition << " " << c.vPosition;
        EXPECT_EQ(snesTimings.irqNextCycle, c.cycle) << c.hPosition << " " << c.vPosition;
        // The main loop places the next one as it raises the line.
        snes_recomputeIrqCycles(false);
        const s32 line = c.line;
        // The recomputed time lies ahead again; otherwise this wait would end where the last one
        // did. With a line chosen the next match is that line a frame later, without one it is the
        // next line.
        ASSERT_TRUE(PassUntil([] { return snesCpu.cycles >= snesTimings.irqNextCycle; }));
        EXPECT_EQ(snesCpu.scanline, c.v ? line : line + 1) << "again a frame or a line later";
    }
}

TEST(Timing, ATimerBeyondTheLastLineNeverFires) {
    Load(Cartridge{});
    mem_write8(0x2C, 0x004209);
    mem_write8(0x01, 0x00420A);
    mem_write8(0x20, 0x004200);
    EXPECT_EQ(snesTimings.irqNextCycle, noIrqCycle);
    mem_write8(0x20, 0x004200);
    EXPECT_EQ(snesTimings.irqNextCycle, noIrqCycle) << "writing the same value again changes nothing";
}

TEST(Timing, AnNmiRaisedByTheLastInstructionIsTakenBeforeTheFrameReturns) {
    const struct {
        s32 cyclesBeforeLineEnd;
        bool takenAtOnce;
    } cases[] = {{5, true}, {20, false}};
    for (const auto& c : cases) {
        LoadLooping();
        mem_write8(0x80, 0x004200);
        // Waits until only the line end is pending, so moving the clock forward skips no other
        // event.
        ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 224 && snesCpu.pendingEvent == EV_LINE_END; }));
        snesCpu.cycles = snesTimings.lineLength - c.cyclesBeforeLineEnd;
        // JMP takes 24 master cycles: the line ends during its operand.
        snes_runFrame();
        EXPECT_EQ(snesCpu.scanline, 225);
        EXPECT_EQ(snesRegs.PC(), c.takenAtOnce ? 0x9000 : 0x8000) << c.cyclesBeforeLineEnd;
        EXPECT_EQ(snesCpu.nmiRequested, c.takenAtOnce ? 0 : 1);
        snes_runFrame();
        EXPECT_EQ(snesRegs.PC(), 0x9000) << "in the handler's loop";
    }
}

TEST(Timing, TheTimerInterruptIsTakenOrOnlyEndsAWait) {
    constexpr u8 CLI = 0x58;
    const struct {
        Bytes code;
        u16 pc;
    } cases[] = {
        {{CLI, JMP, 0x01, 0x80}, 0x9000},
        {{CLI, WAI, JMP, 0x02, 0x80}, 0x9000},
        // With I set the wait ends and the program goes on after WAI.
        {{WAI, JMP, 0x01, 0x80}, 0x8001},
    };
    for (const auto& c : cases) {
        Cartridge cartridge{.irqVector = 0x9000, .code = c.code};
        Bytes image = cartridge.Build();
        const u8 handler[] = {JMP, 0x00, 0x90};
        std::copy(std::begin(handler), std::end(handler), image.begin() + 0x1000);
        Load(image);
        mem_write8(10, 0x004209);
        mem_write8(0, 0x00420A);
        mem_write8(0x20, 0x004200);
        snes_runFrame();
        EXPECT_EQ(snesRegs.PC(), c.pc);
        EXPECT_EQ(snesCpu.inWai, 0);
        // The handler only loops and never reads the flag register, so the request must still
        // stand.
        EXPECT_EQ(snesCpu.irqRequested, 1) << "the line stays up until 0x4211 is read";
    }
}

TEST(Timing, AFrameThatMissesItsVBlankEndsAtLineZero) {
    LoadLooping();
    mem_write8(0x04, 0x002133);
    ASSERT_EQ(snesPpu.visibleLines, 239);
    ASSERT_TRUE(PassUntil([] { return snesCpu.scanline == 230; }));
    // The picture shrinks after line 225 has passed: this frame has no V-blank start.
    mem_write8(0x00, 0x002133);
    snes_runFrame();
    EXPECT_EQ(snesCpu.scanline, 0);
    snes_runFrame();
    EXPECT_EQ(snesCpu.scanline, 225);
}

TEST(Timing, WaitingAtTheEndOfABlockStaysThere) {
    // JMP $FFFF, where WAI is the last byte of bank 0 and the bank wraps into work RAM.
    Cartridge cartridge{.irqVector = WAI << 8, .code = {JMP, 0xFF, 0xFF}};
    // The vector 0xCB00 is stored low byte first, which puts the WAI opcode at 0xFFFF.
    Load(cartridge);
    snes_runFrame();
    EXPECT_EQ(snesRegs.PC(), 0xFFFF);
    EXPECT_EQ(snesCpu.inWai, 1);
    // Fetching WAI carries the PC round to 0x0000, in work RAM. Stepping back must also restore
    // the ROM block, or the next fetch would read the wrong memory.
    EXPECT_EQ(snesCpu.codeBase, mem_blockBase(0x00FFFF));
}

TEST(Timing, AStoppedProcessorStillSeesItsFramesAndInterrupts) {
    constexpr u8 STP = 0xDB;
    Bytes image = Cartridge{.nmiVector = 0x9000, .code = {STP}}.Build();
    // INC $10, RTI
    const u8 handler[] = {0xE6, 0x10, 0x40};
    std::copy(std::begin(handler), std::end(handler), image.begin() + 0x1000);
    Load(image);
    mem_write8(0x80, 0x004200);
    const u8 before = snesMemory.ram[0x10];
    for (u32 frame = 1; frame <= 3; ++frame) {
        snes_runFrame();
        EXPECT_EQ(snesCpu.scanline, 225);
        EXPECT_EQ(snesRegs.PC(), 0x8000) << "back on STP";
    }
    // A frame returns as V-blank starts, possibly before its NMI has run, so three frames prove
    // only two increments.
    EXPECT_GE(snesMemory.ram[0x10] - before, 2) << "the NMIs ran";
}

TEST(Timing, ResetStartsTheFirstFrameOnLineZero) {
    mem_init();
    // Flags opposite to the reset state are planted first, so that any left over would show below.
    snesRegs.P = flag::N | flag::V | flag::Z | flag::C;
    cpu_pToFlags();
    ASSERT_TRUE(mem_loadRom(Cartridge{.resetVector = 0x8123}.Build(), {}));
    EXPECT_EQ(snesCpu.scanline, 0);
    // The vector is two reads of 8 cycles: 182 + 16 = 198.
    EXPECT_EQ(snesCpu.cycles, 198) << "182 and the reset vector";
    EXPECT_EQ(snesCpu.pendingEvent, EV_DRAW);
    EXPECT_EQ(snesRegs.PC(), 0x8123);
    EXPECT_EQ(snesRegs.S, 0x01FF);
    EXPECT_EQ(snesRegs.P, 0x134);
    // The latch keeps the last byte read, the high half of the vector 0x8123.
    EXPECT_EQ(busLatch, 0x81);
    // The flag bytes follow the P of the reset, not the one before.
    EXPECT_EQ(cpuExec.carry, 0);
    EXPECT_NE(cpuExec.zeroTest, 0);
    EXPECT_EQ(cpuExec.negativeTest & 0x80, 0);
    EXPECT_EQ(cpuExec.overflow, 0);
    EXPECT_EQ(snesMemory.ram[0x1234], 0x55);
    EXPECT_EQ(snesMemory.regShadow[0x4201], 0xFF);
}

} // namespace
} // namespace kazo::snes::testing
