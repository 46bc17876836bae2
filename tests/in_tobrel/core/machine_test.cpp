// The whole machine with guest programs, interpreted and compiled: sounds with known answers, and guests that
// misbehave.

#include "fixtures/twosf/demo_tune.h"
#include "fixtures/twosf/running_ds.h"
#include "guest/ds_halt_arm7.h"
#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/frame_loop.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/mmu.h"
#include "in_tobrel/core/sound/sound_output.h"
#include "in_tobrel/core/system.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kazo::nds {
namespace {

using namespace fixtures;

class MachineTest : public testing::TestWithParam<bool> {
protected:
    static Sound Play(Bytes cartridge, std::size_t frames, u32 interpolation = interpolationNone) {
        return RunningDs(std::move(cartridge), GetParam(), interpolation).Render(frames);
    }

    static Bytes OnArm7(Bytes program) { return DsCartridge{.arm7 = std::move(program)}.Build(); }
    static DsScript Tone() { return DsScript().SoundOn().Play(dsToneChannel, dsTone); }

    static void ExpectTone(const Sound& sound) {
        const auto last = sound.end() - 2 * 200;
        auto frame = std::find(std::find(last, sound.end(), 16127), sound.end(), -16128);
        ASSERT_NE(frame, sound.end());
        for (int i = 0; i < 96; ++i, frame += 2)
            ASSERT_EQ(Sound(frame, frame + 2), (i % 32 < 16 ? Sound{-16128, -16384} : Sound{16127, 16383})) << i;
    }

    static constexpr std::array<s16, 4> triangle = {0, 16000, 0, -16000};
    static constexpr DsVoice pcmLoop = {.control = 0xA800007F, .length = 2};
};

INSTANTIATE_TEST_SUITE_P(, MachineTest, testing::Bool(),
                         [](auto jit) { return jit.param ? "Compiled" : "Interpreted"; });

TEST_P(MachineTest, ASquareWaveHasItsPitchAndLevel) {
    const Sound sound = Play(DsToneCartridge(), 10000);
    ExpectTone(sound);
    EXPECT_NEAR(Frequency(Left(sound, 100), 32728), 1022.75, 0.01);
}

TEST_P(MachineTest, TheArm9WorksOutTheTimerAndSendsIt) {
    ExpectTone(Play(DsRootCartridge(), 1000));
}

TEST_P(MachineTest, ALoopIsInterpolatedWithoutAClick) {
    const std::pair<u32, std::array<int, 5>> cases[] = {{interpolationNone, {0, 0, 0, 0, 16000}},
                                                        {interpolationLinear, {0, 4000, 8000, 12000, 16000}},
                                                        {interpolationCosine, {0, 2343, 8000, 13656, 16000}},
                                                        {4, {0, 2343, 8000, 13656, 16000}}};
    const Bytes cartridge =
        OnArm7(DsScript().SoundOn().WriteSamples(dsSampleAddress, triangle).Play(0, pcmLoop).ThenHalt());
    for (const auto& [interpolation, rise] : cases) {
        SCOPED_TRACE(interpolation);
        const auto left = Left(Play(cartridge, 200, interpolation));
        const auto peak = std::find_if(left.begin(), left.end(), [](s16 sample) { return sample >= 15999; });
        ASSERT_LT(peak - left.begin(), 30);
        for (int period = 0; period < 5; ++period) {
            for (int i = 0; i < 5; ++i) {
                EXPECT_NEAR(peak[16 * period + i - 4], rise[i], 1);
                // The last quarter leads back to the first sample.
                if (interpolation != interpolationNone) {
                    EXPECT_NEAR(peak[16 * period + i + 8], rise[i] - 16000, 1);
                }
            }
        }
    }
}

TEST_P(MachineTest, ALoopThatTheGuestOverwritesChanges) {
    DsScript script = DsScript().SoundOn().WriteSamples(dsSampleAddress, triangle).Play(0, pcmLoop);
    const auto left = Left(Play(OnArm7(script.Wait(100 * 256).Write16(dsSampleAddress + 2, 30000).ThenHalt()), 200));
    EXPECT_EQ(Peak(std::span(left).first(95)), 16000);
    EXPECT_EQ(Peak(std::span(left).subspan(105, 16)), 30000);
}

TEST_P(MachineTest, CaptureIntoALoopingChannelEchoes) {
    // A click on channel 0. Channel 1 plays, at half volume, a ring of 200 samples that the left mix is recorded into.
    constexpr u32 ring = dsSampleAddress + 0x1000;
    DsScript script = DsScript().SoundOn().Write16(dsSampleAddress + 40, 16000);
    script.Write32(0x04000510, ring).Write32(0x04000514, 100);
    script.Play(1, {.control = 0xA8000040, .timer = 0xFE00, .source = ring, .length = 100}).Write8(0x04000508, 0x80);
    script.Play(0, {.control = 0xB000007F, .timer = 0xFE00, .length = 16});
    Sound clicks = Play(OnArm7(script.ThenHalt()), 700);
    std::erase(clicks, 0);
    EXPECT_EQ(clicks, (Sound{16000, 8000, 4000, 2000}));
}

TEST_P(MachineTest, TheDemoTuneKeepsTimeAndPitch) {
    RunningDs ds(DsDemoCartridge(), GetParam());
    for (unsigned channel = 0; channel < spuChannelCount; ++channel)
        ndsSettings.spuChannelMute[channel] = channel != 8;
    // The lead's first two notes, E5 and G5, lie 26 video frames apart.
    const auto left = Left(ds.Render(20000));
    EXPECT_NEAR(Frequency(std::span(left).subspan(1000, 12000), 32728), 659.3, 1);
    EXPECT_NEAR(Frequency(std::span(left).subspan(15000), 32728), 784.0, 1);
}

TEST_P(MachineTest, TheArm7GetsItsInterruptsDuringALongDelayOfTheArm9) {
    const Bytes arm7 = DsScript()
                           .SoundOn()
                           .Write32(Reg::IE, 8)
                           .Write32(Reg::TM0CNT, 0x00C1FF00)
                           .Write8(Reg::HALTCNT, 0x80)
                           .Wait(1)
                           .Play(dsToneChannel, dsTone)
                           .ThenRepeat();
    ExpectTone(Play(DsCartridge{.arm9 = DsScript().Wait(0x7FFFFFFF).ThenRepeat(), .arm7 = arm7}.Build(), 1000));
}

// Each processor's code is a few blocks of known length, one instruction each where the time matters, so that the
// interpreter and the compiled blocks start them at the same times. A move costs a cycle and a branch three, and an
// ARM7 cycle counts as two. The ARM9 goes first at equal times, and the ARM7 follows at once, even when the ARM9's
// instruction there has stopped the machine.
TEST_P(MachineTest, AtEqualTimesTheArm9GoesFirstAndTheArm7FollowsAtOnce) {
    constexpr u32 movR0Shared = 0xE3A00621, movR1Five = 0xE3A01005, movR2Zero = 0xE3A02000, movR2Seven = 0xE3A02007;
    constexpr u32 nop = 0xE1A03003, next = 0xEAFFFFFF, self = 0xEAFFFFFE, undefined = 0xE7F000F0;
    constexpr u32 storeR1 = 0xE5801000, countDown = 0xE2511001, loopBack = 0x1AFFFFFC, loadR2 = 0xE5902000;
    static_assert(movR0Shared == (0xE3A00600 | dsSampleAddress >> 20));
    const auto code = [](std::initializer_list<u32> before, int nops, std::initializer_list<u32> after) {
        Bytes bytes;
        for (const u32 word : before)
            appendLE<u32>(bytes, word);
        for (int i = 0; i < nops; ++i)
            appendLE<u32>(bytes, nop);
        for (const u32 word : after)
            appendLE<u32>(bytes, word);
        return bytes;
    };
    // After its nops and three branches the ARM9 stops the machine at 9 + nops; the ARM7 sets r2 at 10.
    const auto stop = [&](int nops) {
        return DsCartridge{.arm9 = code({}, nops, {next, next, next, undefined, self}),
                           .arm7 = code({movR2Zero, nop, next}, 0, {movR2Seven, self})}
            .Build();
    };
    // From 5 + the ARM9's nops on, rounds of 8 cycles (a store of 4, a count of 1, a branch of 3) store 5, 4, 3...
    // into a word that the ARM7 reads at 14.
    const auto count = [&](int nops) {
        return DsCartridge{.arm9 = code({movR0Shared, movR1Five}, nops, {next, storeR1, countDown, loopBack, self}),
                           .arm7 = code({movR0Shared, next, next}, 0, {loadR2, self})}
            .Build();
    };
    const struct {
        const char* what;
        Bytes cartridge;
        u32 r2;
    } cases[] = {
        {"the ARM9 stops the machine before the ARM7's time", stop(0), 0},
        {"the ARM9 stops it at the ARM7's time, within a run", stop(1), 7},
        {"the ARM9 stops it after the ARM7's time", stop(2), 7},
        {"the ARM9 stores before the ARM7 reads", count(0), 4},
        {"the ARM9 stores at the ARM7's time, in a block that goes round", count(1), 4},
        {"the ARM9 stores after the ARM7 reads", count(2), 5},
    };
    for (const auto& c : cases) {
        const RunningDs ds(c.cartridge, GetParam());
        nds_runFrame();
        EXPECT_EQ(armcpu_arm7.R[2], c.r2) << c.what;
    }
}

TEST_P(MachineTest, AMachineThatStopsGivesWhatItHadMadeAndThenSilence) {
    const auto afterTone = [] { return Tone().Wait(100 * 256); };
    // Each channel copies the word that starts it into the control register of the one before.
    constexpr u32 start = 0x85400001;
    DsScript chain = afterTone().Write32(dsSampleAddress, start);
    for (u32 channel = 0; channel < 4; ++channel) {
        chain.Write32(Reg::DMA0SAD + 12 * channel, dsSampleAddress);
        chain.Write32(Reg::DMA0SAD + 12 * channel + 4, Reg::DMA0SAD + 12 * ((channel + 3) % 4) + 8);
    }
    chain.Write32(Reg::DMA0SAD + 8, start);

    const std::pair<const char*, Bytes> cases[] = {
        {"undefined instruction", afterTone().ThenCrash()},
        {"sleep", afterTone().Write8(Reg::HALTCNT, 0xC0).ThenHalt()},
        {"power off", afterTone().Write16(Reg::SPIDATA, 0).Write16(Reg::SPIDATA, 0x40).ThenHalt()},
        {"DMA channels that start each other", chain.ThenHalt()},
    };
    for (const auto& [name, program] : cases) {
        const auto left = Left(Play(OnArm7(program), 3000));
        EXPECT_EQ(Peak(std::span(left).subspan(60, 32)), 16128) << name;
        EXPECT_EQ(Peak(std::span(left).subspan(600)), 0) << name;
    }
}

// The processor halts at the store to HALTCNT, so the driver that tests its interrupt's flag right after it finds the
// flag set once each interrupt. Run on past the store, it would find it still clear, halt again, and need two.
TEST_P(MachineTest, ADriverWakesOnceForEachInterrupt) {
    const RunningDs ds(OnArm7({std::begin(guest::ds_halt_arm7), std::end(guest::ds_halt_arm7)}), GetParam());
    for (int frame = 0; frame < 30; ++frame)
        nds_runFrame();
    const u32 interrupts = mmu_fastRead<ARM7, u32>(0x0380FFE8), rounds = mmu_fastRead<ARM7, u32>(0x0380FFEC);
    EXPECT_NEAR(interrupts, 30 * 192 / 60, 2);
    EXPECT_LE(interrupts - rounds, 1u) << rounds << " rounds";
}

TEST_P(MachineTest, AFrameEndsWhateverIsWrittenToVcount) {
    for (const u16 line : {202, 300}) {
        ExpectTone(Play(OnArm7(Tone().Write16(Reg::VCOUNT, line).ThenRepeat()), 3000));
        EXPECT_LT(spuSynchronizer->size(), 2000u);
    }
}

TEST_P(MachineTest, AHeaderThatLiesIsHarmless) {
    Bytes endless = DsToneCartridge();
    storeLE<u32>(&endless[0x3C], 0xFFFFFFFF);
    ExpectTone(Play(endless, 1000));

    EXPECT_EQ(Peak(Play({1, 2, 3}, 1000)), 0);
    EXPECT_EQ(mmu_mainRam.Load<u32>(0x027FFE00), 0xFF030201);
}

TEST_P(MachineTest, TheQueueDoesNotGrow) {
    RunningDs ds(DsToneCartridge(), GetParam());
    ds.Render(700 * 547);
    EXPECT_LT(spuSynchronizer->size(), 550u);
}

} // namespace
} // namespace kazo::nds
