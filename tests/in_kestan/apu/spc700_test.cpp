// The SPC700's I/O page, timers and boot ROM, where the single-instruction cases cannot reach.

#include "in_kestan/apu/sound_unit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kazo::snes {
namespace {

// Clocks that the processor spends, as an instruction's bus spends them.
void spend(Spc700& cpu, u32 clocks) {
    Spc700Bus bus{cpu, cpu.pc, cpu.cycleBalance};
    bus.idle(clocks);
    cpu.cycleBalance = bus.balance;
}

class Spc700Test : public testing::Test {
protected:
    Spc700Test() : unit(44100) {}

    static void clocks(u32 count) { spend(spc700, count); }

    SoundUnit unit;
    Spc700& cpu = spc700;
};

TEST_F(Spc700Test, ResetStartsInTheBootRomWhichF1CanUnmap) {
    EXPECT_EQ(cpu.pc, 0xFFC0);
    EXPECT_EQ(cpu.sp, 0xEF);
    EXPECT_EQ(cpu.statusByte(), 0x02);
    cpu.write(0xFFC0, 0x12); // lands in the RAM beneath
    EXPECT_EQ(cpu.read(0xFFC0), spc700_bootRom[0]);
    cpu.write(0xF1, 0x80);
    EXPECT_EQ(cpu.read(0xFFC0), spc700_bootRom[0]);
    cpu.write(0xF1, 0x00);
    EXPECT_EQ(cpu.read(0xFFC0), 0x12);
    EXPECT_EQ(cpu.read(0xFFFF), 0x00);
}

TEST_F(Spc700Test, TimersCountPrescalerOverflowsUpToTheirTarget) {
    cpu.write(0xFA, 0);  // 256 overflows of 128 clocks per step
    cpu.write(0xFC, 10); // 10 overflows of 16 clocks
    cpu.write(0xF1, 0x05);
    // The prescalers have run since the reset, three clocks before the timers were enabled.
    constexpr u32 spent = 3 * 256 * 128 + 100;
    clocks(spent);
    cpu.syncTimers();
    EXPECT_EQ(cpu.timer2.outputCount, (3 + spent) / 16 / 10 % 16);
    EXPECT_EQ(cpu.read(0xFD), 3);
    EXPECT_EQ(cpu.read(0xFD), 0);
    EXPECT_EQ(cpu.read(0xFE), 0); // never enabled
}

// The timers count the clocks they are owed in one go; that must come to what counting each clock would.
TEST_F(Spc700Test, TimersCountLongSpansAsTheyCountSingleClocks) {
    struct Case {
        u8 target;
        u8 laterTarget; // Written half-way, possibly below what the divider has reached.
        u32 span;
    };
    const Case cases[] = {{0, 0, 300000}, {1, 1, 5000}, {3, 2, 40000}, {200, 5, 90000}, {7, 255, 700000}};
    for (const Case& test : cases) {
        Spc700 single, batched;
        for (Spc700* timers : {&single, &batched}) {
            timers->reset();
            timers->write(0xFA, test.target);
            timers->write(0xFC, test.target);
            timers->write(0xF1, 0x05);
        }
        const auto run = [&](u32 span) {
            for (u32 i = 0; i < span; ++i) {
                spend(single, 1);
                single.syncTimers();
            }
            for (u32 left = span; left > 0; left -= std::min(left, 9973u))
                spend(batched, std::min(left, 9973u));
            batched.syncTimers();
        };
        run(test.span / 2);
        for (Spc700* timers : {&single, &batched}) {
            timers->write(0xFA, test.laterTarget);
            timers->write(0xFC, test.laterTarget);
        }
        run(test.span / 2);
        for (const auto timer : {&Spc700::timer0, &Spc700::timer1, &Spc700::timer2}) {
            const Spc700Timer& expected = single.*timer;
            const Spc700Timer& actual = batched.*timer;
            EXPECT_EQ(actual.prescaleCount, expected.prescaleCount) << int{test.target};
            EXPECT_EQ(actual.divideCount, expected.divideCount) << int{test.target};
            EXPECT_EQ(actual.outputCount, expected.outputCount) << int{test.target};
        }
    }
    sdsp.pendingClocks = 0;
}

TEST_F(Spc700Test, EnablingResetsOnlyATimerThatWasOff) {
    cpu.write(0xFA, 1);
    cpu.write(0xF1, 0x01);
    clocks(128 * 5);
    cpu.syncTimers();
    const u8 counted = cpu.timer0.outputCount;
    EXPECT_GE(counted, 4);
    cpu.write(0xF1, 0x01);
    EXPECT_EQ(cpu.timer0.outputCount, counted);
    cpu.write(0xF1, 0x00);
    clocks(128 * 3);
    cpu.syncTimers();
    EXPECT_EQ(cpu.timer0.outputCount, counted) << "a disabled timer does not count";
    cpu.write(0xF1, 0x01);
    EXPECT_EQ(cpu.timer0.outputCount, 0);
}

TEST_F(Spc700Test, F1ClearsThePortsAsTheSpc700SeesThem) {
    for (u32 port = 0; port < 4; ++port)
        apu_portWrite(port, static_cast<u8>(0x10 + port));
    EXPECT_EQ(cpu.read(0xF6), 0x12);
    cpu.write(0xF1, 0x10);
    EXPECT_EQ(cpu.read(0xF4), 0);
    EXPECT_EQ(cpu.read(0xF5), 0);
    EXPECT_EQ(cpu.read(0xF6), 0x12);
    cpu.write(0xF1, 0x20);
    EXPECT_EQ(cpu.read(0xF7), 0);
}

TEST_F(Spc700Test, AMoveSeesAPortWrittenBetweenItsStages) {
    cpu.ram[0x0300] = 0xE4; // MOV A,$F4
    cpu.ram[0x0301] = 0xF4;
    cpu.pc = 0x0300;
    cpu.owe(1);
    cpu.run(); // opcode and operand
    EXPECT_EQ(cpu.resumeStep, 1u);
    apu_inPorts[0] = 0x42;
    cpu.step();
    EXPECT_EQ(cpu.resumeStep, 0u);
    EXPECT_EQ(cpu.a, 0x42);
}

TEST_F(Spc700Test, SleepSpendsClocksForEverWhileTheTimersRun) {
    cpu.write(0xF1, 0x04); // timer 2, target 0
    cpu.ram[0x0300] = 0xEF;
    cpu.pc = 0x0300;
    const s32 before = cpu.cycleBalance;
    for (int i = 0; i < 10000; ++i)
        cpu.step();
    EXPECT_EQ(cpu.pc, 0x0300);
    EXPECT_EQ(cpu.cycleBalance - before, 30000);
    cpu.syncTimers();
    EXPECT_EQ(cpu.timer2.outputCount, 30000 / (16 * 256));
}

TEST_F(Spc700Test, DspRegistersAnswerThroughF2AndF3) {
    cpu.write(0xF2, 0x0C);
    cpu.write(0xF3, 0x55);
    EXPECT_EQ(sdsp.dspRegisters[0x0C], 0x55);
    EXPECT_EQ(cpu.read(0xF3), 0x55);
    cpu.write(0xF2, 0x8C); // the upper half reads the lower and ignores writes
    cpu.write(0xF3, 0x66);
    EXPECT_EQ(cpu.read(0xF3), 0x55);
    cpu.write(0xF2, 0x7C);
    cpu.write(0xF3, 0xFF);
    EXPECT_EQ(cpu.read(0xF3), 0) << "a write clears ENDX";
}

TEST_F(Spc700Test, DivideCoversQuotientsBeyondEightBitsAndAZeroDivisor) {
    struct Case {
        u16 ya;
        u8 x, a, y;
        bool v;
    };
    const Case cases[] = {
        {0x1234, 0x56, 0x36, 0x10, false}, // 4660 = 54 * 86 + 16
        {0x1234, 0x00, 0xED, 0x34, true},  // no divisor: 255 - YA / 256 and YA mod 256
        {0x0000, 0x00, 0xFF, 0x00, true},
        {0xFFFF, 0x01, 0x01, 0xFE, true}, // a quotient beyond 8 bits takes the hardware's other path
    };
    for (const Case c : cases) {
        cpu.ram[0x0300] = 0x9E;
        cpu.pc = 0x0300;
        cpu.a = static_cast<u8>(c.ya);
        cpu.y = static_cast<u8>(c.ya >> 8);
        cpu.x = c.x;
        const s32 before = cpu.cycleBalance;
        cpu.step();
        EXPECT_EQ(cpu.cycleBalance - before, 12);
        EXPECT_EQ(cpu.a, c.a) << c.ya << " / " << int{c.x};
        EXPECT_EQ(cpu.y, c.y) << c.ya << " / " << int{c.x};
        EXPECT_EQ(cpu.v, c.v) << c.ya << " / " << int{c.x};
    }
}

// The main processor's side of the boot ROM's protocol.
class Uploader {
public:
    explicit Uploader(SoundUnit& soundUnit) : unit(soundUnit) {}

    // Waits until `port` reads `value`, as a program polling it a line at a time would.
    void await(u32 port, u8 value) {
        for (int line = 0; apu_portRead(port) != value; ++line) {
            ASSERT_LT(line, 10000) << "port " << port << " never read " << int{value};
            unit.runLines(1);
        }
    }

    void upload(u16 address, const Bytes& bytes, u16 entry) {
        await(0, 0xAA);
        await(1, 0xBB);
        setAddress(address);
        apu_portWrite(1, 1);
        apu_portWrite(0, 0xCC);
        await(0, 0xCC);
        u8 index = 0;
        for (const u8 byte : bytes) {
            apu_portWrite(1, byte);
            apu_portWrite(0, index);
            await(0, index++);
        }
        // The jump is announced by the last index + 2, with 0 on port 1.
        setAddress(entry);
        apu_portWrite(1, 0);
        const auto announce = static_cast<u8>(index + 1);
        apu_portWrite(0, announce);
        await(0, announce);
    }

private:
    static void setAddress(u16 address) {
        apu_portWrite(2, static_cast<u8>(address));
        apu_portWrite(3, static_cast<u8>(address >> 8));
    }

    SoundUnit& unit;
};

TEST_F(Spc700Test, TheBootRomTakesAnUploadThroughThePortsAndRunsIt) {
    fixtures::SpcCode program(0x0400);
    program.Op({0xE8, 0x5A, 0xC4, 0xF5, 0x8F, 0x77, 0xF6}).Halt(); // MOV A,#$5A; MOV $F5,A; MOV $F6,#$77
    // Long enough that the index wraps past 255.
    Bytes bytes = program.Code();
    bytes.resize(300, 0x00);
    Uploader(unit).upload(0x0400, bytes, 0x0400);
    unit.runLines(10);
    EXPECT_EQ(apu_portRead(1), 0x5A);
    EXPECT_EQ(apu_portRead(2), 0x77);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), &cpu.ram[0x0400]));
}

} // namespace
} // namespace kazo::snes
