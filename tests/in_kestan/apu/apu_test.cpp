// The seam between the processors and the player: the clock ratio, the ports, the ring and the resampler.

#include "in_kestan/apu/sound_unit.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kazo::snes {
namespace {

TEST(ApuInterface, TheRingHoldsHalfASecondWhateverTheBufferAsks) {
    for (const u32 rate : {32000u, 44100u, 96000u, 192000u}) {
        SoundUnit unit(rate);
        EXPECT_GE(apu_ring->capacity, 16384 * 2) << rate;
        EXPECT_EQ(apu_ring->capacity % 2, 0) << rate;
    }
}

TEST(ApuInterface, StepFollowsTheRatesAndTheTempo) {
    SoundUnit unit(44100);
    EXPECT_NEAR(apu_ring->step, 31950.0 / 44100, 1e-6);
    EXPECT_EQ(apu_clockDiv, 328125u);
    apu_setTempo(3);
    EXPECT_NEAR(apu_ring->step, 0.73308, 1e-5);
    EXPECT_EQ(apu_clockDiv, 328125u * 253 / 256);
    snesSettings.pal = true;
    apu_setTempo(0);
    EXPECT_EQ(apu_clockMul, 34176u);
    EXPECT_EQ(apu_clockDiv, 709379u);
}

TEST(ApuInterface, TheClockRatioLosesNoCycles) {
    SoundUnit unit(31950);
    constexpr u32 lines = 7000;
    unit.runLines(lines);
    // Brought up to date, the S-DSP has run every clock the SPC700 spent, and has put out a pair in phase 27 of each
    // sample.
    sdsp.catchUp();
    const s64 pushes = apu_ring->fill / 2;
    const s64 spent = 32 * (pushes - (sdsp.phase >= 28)) + sdsp.phase;
    // The conversions of all the lines, with their remainders carried, come to the conversion of the whole span.
    const s64 converted = spent - spc700.cycleBalance;
    EXPECT_EQ(converted, s64{lines} * masterCyclesPerLine * 15664 / 328125);
    EXPECT_GE(spc700.cycleBalance, 0);
}

TEST(ApuInterface, PortsMapByTheLowTwoBits) {
    SoundUnit unit(44100);
    apu_portWrite(5, 0x99);
    EXPECT_EQ(apu_inPorts[1], 0x99);
    spc700.ram[0xF6] = 0x3C;
    EXPECT_EQ(apu_portRead(6), 0x3C);
}

class RingTest : public testing::Test {
protected:
    RingTest() : ring(16) { ring.clear(); }

    void fill(std::initializer_list<s16> pairs) {
        for (auto value = pairs.begin(); value != pairs.end(); value += 2)
            ring.push(value[0], value[1]);
    }

    HermiteRing ring;
};

TEST_F(RingTest, AFullRingDropsTheNewestPairs) {
    for (s16 i = 0; i < 12; ++i)
        ring.push(i, static_cast<s16>(-i));
    EXPECT_EQ(ring.fill, 16);
    s16 out[16];
    ring.read(out, 16);
    EXPECT_EQ(out[14], 7);
    EXPECT_EQ(out[15], -7);
}

TEST_F(RingTest, UnityStepCopiesAcrossTheEnd) {
    fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    s16 out[8];
    ring.read(out, 8);
    fill({13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
    EXPECT_EQ(ring.available(), 14);
    s16 rest[14];
    ring.read(rest, 14);
    EXPECT_EQ(rest[0], 9);
    EXPECT_EQ(rest[13], 22);
    EXPECT_EQ(ring.start, 6);
}

TEST_F(RingTest, HermiteFollowsAStraightLineAtHalfSteps) {
    // The curve has the chords' slopes, so it reproduces a ramp exactly, three input frames late.
    ring.step = 0.5f;
    for (s16 i = 1; i <= 8; ++i)
        ring.push(static_cast<s16>(100 * i), static_cast<s16>(-100 * i));
    const s32 available = ring.available();
    EXPECT_EQ(available, 32);
    s16 out[32];
    ring.read(out, available);
    for (int o = 6; o < 16; ++o) {
        EXPECT_EQ(out[2 * o], 50 * (o - 4)) << o;
        EXPECT_EQ(out[2 * o + 1], -50 * (o - 4)) << o;
    }
}

TEST_F(RingTest, HermiteOvershootOfAFullScaleSquareClipsAndMidpointsTruncateTowardZero) {
    // At half steps every weight is a power of two, so the values below are exact. Halfway along a full-scale edge the
    // curve is at -0.5 (right: +0.5); halfway between two equal peaks it overshoots by a quarter.
    ring.step = 0.5f;
    for (const s16 left : {32767, 32767, -32768, -32768, 32767, 32767, -32768, -32768})
        ring.push(left, static_cast<s16>(-1 - left));
    s16 out[32];
    ASSERT_EQ(ring.available(), 32);
    ring.read(out, 32);
    struct Frame {
        int index;
        s16 left, right;
    };
    const Frame frames[] = {{9, 0, 0},  {10, -32768, 32767}, {11, -32768, 32767}, {12, -32768, 32767},
                            {13, 0, 0}, {14, 32767, -32768}, {15, 32767, -32768}};
    for (const Frame& frame : frames) {
        EXPECT_EQ(out[2 * frame.index], frame.left) << frame.index;
        EXPECT_EQ(out[2 * frame.index + 1], frame.right) << frame.index;
    }
}

TEST(ApuDrain, MuteOrShortageGiveSilence) {
    SoundUnit unit(44100);
    for (s16 i = 0; i < 100; ++i)
        apu_ring->push(1000, 1000);
    std::vector<s16> out(400, 7);
    EXPECT_FALSE(apu_drainSamples(out.data(), 400)) << "only about 136 values are there";
    EXPECT_EQ(apu_ring->fill, 200);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](s16 v) { return v == 0; }));

    out.assign(100, 7);
    apu_muteOutput(true);
    EXPECT_TRUE(apu_drainSamples(out.data(), 100));
    EXPECT_EQ(apu_ring->fill, 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](s16 v) { return v == 0; }));
}

TEST(ApuDrain, MuteHoldsUntilAnOutputIsOpen) {
    apu_closeOutput();
    apu_outputOpen = false;
    apu_muteOutput(false);
    EXPECT_TRUE(snesSettings.mute);
    SoundUnit unit(44100);
    EXPECT_FALSE(snesSettings.mute);
}

TEST(ApuSync, TheRingNearlyFullHoldsTheFrameBack) {
    SoundUnit unit(44100);
    snesSettings.syncAudio = true;
    while (apu_ring->capacity - apu_ring->fill >= 1070)
        apu_ring->push(0, 0);
    unit.runLines(1);
    EXPECT_FALSE(apu_inStep);
    EXPECT_FALSE(apu_checkSync());
    unit.discard();
    EXPECT_TRUE(apu_checkSync());
}

} // namespace
} // namespace kazo::snes
