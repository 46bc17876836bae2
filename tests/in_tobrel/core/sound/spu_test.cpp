// The sound unit, through its registers, a scanline at a time.

#include "in_tobrel/core/sound/spu.h"

#include "fixtures/twosf/running_ds.h"
#include "in_tobrel/core/mmu.h"
#include "in_tobrel/core/sound/sample_cache.h"
#include "in_tobrel/core/sound/sound_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace kazo::nds {
namespace {

using namespace fixtures;
using Samples = std::vector<s16>;

// One sample in each frame.
constexpr u16 unitTimer = 0xFE00;

class SpuTest : public testing::Test {
protected:
    SpuTest() { mmu_write<ARM7, u32>(dsSoundControl, 0x807F); }

    static void Place(std::initializer_list<u32> words) {
        u32 address = dsSampleAddress;
        for (const u32 word : words)
            mmu_mainRam.Store<u32>(std::exchange(address, address + 4), word);
    }

    static void Start(unsigned channel, const DsVoice& voice) {
        const u32 values[] = {voice.source, u32{voice.loopStart} << 16 | voice.timer, voice.length, voice.control};
        mmu_write<ARM7, u32>(DsChannel(channel), 0);
        for (u32 i = 0; i < 4; ++i)
            mmu_write<ARM7, u32>(DsChannel(channel) + 4 * (i + 1) % 16, values[i]);
    }

    // The left side of the next frames, without the first `skipped`.
    static Samples Mix(u32 frames, u32 skipped = 0) {
        spuSynchronizer->clear();
        while (spuSynchronizer->size() < skipped + frames + 2)
            spu_emulateCore();
        Sound sound(2 * (skipped + frames + 2));
        spuSynchronizer->outputSamples(sound.data(), skipped + frames + 2);
        Samples left = Left(sound, skipped);
        left.resize(frames);
        return left;
    }

    static bool Busy(unsigned channel) { return bit<7>(mmu_read<ARM7, u8>(DsChannel(channel) + 3)); }

private:
    const RunningDs ds;
};

TEST_F(SpuTest, PlaysEachFormatFromItsFirstSampleToItsLast) {
    Place({0xFF7F8001, 0x04030201});
    Start(0, {.control = 0x9000007F, .timer = unitTimer, .length = 1});
    EXPECT_EQ(Mix(9), (Samples{0, 0, 0, 256, -32768, 32512, -256, 0, 0}));
    EXPECT_FALSE(Busy(0));
    mmu_write<ARM7, u8>(DsChannel(0) + 3, 0x90);
    EXPECT_TRUE(Busy(0));

    Start(0, {.control = 0xA800007F, .timer = unitTimer, .loopStart = 1, .length = 1});
    EXPECT_EQ(Mix(6, 3), (Samples{-32767, -129, 0x201, 0x403, 0x201, 0x403}));

    // From 100 at step 7, the codes 7, 7, 15 and 0 add 11, 30, -63 and 9.
    Place({100, 0x0F77, 0, 0});
    Start(0, {.control = 0xD000007F, .timer = unitTimer, .length = 4});
    EXPECT_EQ(Mix(5, 3 + 7), (Samples{0, 111, 141, 78, 87}));
}

TEST_F(SpuTest, AdpcmLoopsAlikeAndIsDecodedAnewOnEveryPass) {
    for (const u16 loopStart : {1, 3}) {
        Place({100, 0x9A217F37, 0x12F4C3B6, 0x0F771234, 0x89AB4321});
        Start(0, {.control = 0xC800007F, .timer = unitTimer, .loopStart = loopStart, .length = 5u - loopStart});
        const Samples before = Mix(64, 3 + 8 * loopStart);
        EXPECT_EQ(Samples(before.begin(), before.begin() + 32), Samples(before.begin() + 32, before.end()));

        mmu_mainRam.Store<u32>(dsSampleAddress + 16, 0x77777777);
        EXPECT_GT(Peak(Mix(32, 32)), Peak(before));
    }
}

TEST(AdpcmDecoder, ClampsSymmetricallyButForAnExactHit) {
    EXPECT_EQ(AdpcmDecoder(-30000, 0x100).decode(15), -32767);
    EXPECT_EQ(AdpcmDecoder(-32761, -1).decode(12), -32768);
    EXPECT_EQ(AdpcmDecoder(30000, 88).decode(7), 32767);
}

TEST_F(SpuTest, SharpHoldsPeaksAndBendsSlopes) {
    const struct {
        std::array<s16, 5> around;
        s32 halfway;
    } cases[] = {{{0, 0, 900, 100, 0}, 900}, {{0, 100, 200, 400, 0}, 300}, {{0, 100, 200, 400, 800}, 233}};
    for (const auto& c : cases) {
        for (u32 i = 0; i < c.around.size(); ++i)
            mmu_mainRam.Store<s16>(dsSampleAddress + 2 * (i + 1), c.around[i]);
        SampleCacheEntry entry({.address = dsSampleAddress, .end = 8, .format = SampleFormat::Pcm16});
        EXPECT_EQ(entry.sampleAt(3.5, spuInterpolators[interpolationSharp]), c.halfway);
    }
}

TEST_F(SpuTest, NoiseFollowsItsShiftRegisterThroughMutesAndLongRuns) {
    Start(14, {.control = 0xE000007F, .timer = unitTimer});
    Samples expected(14, -32767);
    expected.push_back(32767);
    EXPECT_EQ(Mix(15, 2), expected);

    // At 512 steps a frame, 32767 frames are a whole number of periods, and 2^24 steps are soon past.
    Start(15, {.control = 0xE000007F, .timer = 0xFFFF});
    mmu_write<ARM7, u32>(DsChannel(14), 0);
    const Samples run = Mix(32767 + 100, 10);
    EXPECT_EQ(Samples(run.begin(), run.begin() + 100), Samples(run.end() - 100, run.end()));
}

TEST_F(SpuTest, VolumeRoutingAndMutes) {
    Place({0x40004000});
    const struct {
        u16 master;
        u32 levels;
        bool muted;
        s16 heard;
    } cases[] = {{0x807F, 0x00007F, false, 16384}, {0x807F, 0x000340, false, 512}, {0x8020, 0x3F007F, false, 2048},
                 {0x807F, 0x00007F, true, 0},      {0x907F, 0x00007F, false, 0},   {0x917F, 0x00007F, true, 16384},
                 {0x827F, 0x00007F, false, 0},     {0x007F, 0x00007F, false, 0}};
    for (const auto& c : cases) {
        mmu_write<ARM7, u16>(dsSoundControl, c.master);
        ndsSettings.spuChannelMute[1] = c.muted;
        Start(1, {.control = 0xA8000000 | c.levels, .timer = unitTimer, .length = 1});
        EXPECT_EQ(Mix(1, 5)[0], c.heard) << &c - cases;
    }
}

// A listener's mute silences a channel in the mix, but the guest still gets what a capture unit records of it.
TEST_F(SpuTest, AMuteLeavesWhatACaptureRecords) {
    // Channel 0 loops eight samples. Capture 0 records it (0x82) or its side of the mixer (0x80), as PCM16, into a ring
    // of two loops that channel 1 plays.
    constexpr u32 ring = dsSampleAddress + 0x100;
    const s16 loop[] = {4096, 8192, 12288, 16384, -4096, -8192, -12288, -16384};
    const auto play = [&](u16 master, bool muted, u8 capture = 0x82) {
        for (u32 i = 0; i < 16; ++i)
            mmu_mainRam.Store<s16>(ring + 2 * i, 0);
        for (u32 i = 0; i < std::size(loop); ++i)
            mmu_mainRam.Store<s16>(dsSampleAddress + 2 * i, loop[i]);
        mmu_write<ARM7, u16>(dsSoundControl, master);
        ndsSettings.spuChannelMute[0] = muted;
        mmu_write<ARM7, u32>(0x04000510, ring);
        mmu_write<ARM7, u16>(0x04000514, 8);
        Start(0, {.control = 0xA800007F, .timer = unitTimer, .length = 4});
        Start(1, {.control = 0xA800007F, .timer = unitTimer, .source = ring, .length = 8});
        mmu_write<ARM7, u8>(0x04000508, capture);
        return Mix(16, 64);
    };
    const auto isLoop = [&](const Samples& heard) {
        return std::ranges::is_permutation(std::span(heard).first(8), loop) &&
               std::ranges::equal(std::span(heard).first(8), std::span(heard).last(8));
    };

    // Both sides play channel 1 alone.
    const Samples echo = play(0x857F, false);
    EXPECT_TRUE(isLoop(echo));
    EXPECT_EQ(play(0x857F, true), echo);

    // Both play the mixer, without channel 1.
    EXPECT_TRUE(isLoop(play(0x907F, false)));
    EXPECT_EQ(play(0x907F, true), Samples(16, 0));

    // Both sides play channel 1 alone, which is left out of the mixer that the unit records.
    const Samples mixed = play(0x957F, false, 0x80);
    EXPECT_TRUE(std::ranges::equal(std::span(mixed).first(8), std::span(mixed).last(8)));
    EXPECT_NE(mixed, Samples(16, 0));
    EXPECT_EQ(play(0x957F, true, 0x80), mixed);
}

TEST_F(SpuTest, ALoopWithoutLengthStopsTheChannel) {
    Start(0, {.control = 0xA800007F, .timer = unitTimer, .loopStart = 2});
    Start(1, {.control = 0xA800007F, .timer = unitTimer, .length = 2});
    mmu_write<ARM7, u16>(DsChannel(1) + 10, 100);
    Mix(20);
    EXPECT_FALSE(Busy(0));
    EXPECT_FALSE(Busy(1));
}

TEST(Settings, MutesComeFromTheEnvironment) {
    const auto muted = [] {
        const NdsSettings settings;
        u32 mask = 0;
        for (unsigned i = 0; i < spuChannelCount; ++i)
            mask |= settings.spuChannelMute[i] << i;
        return mask;
    };
    setenv("MUTE_2SF_A", "1x", 1);
    setenv("SOLO_2SF_3", "0", 1);
    EXPECT_EQ(muted(), 0x0400u);
    setenv("SOLO_2SF_3", "1", 1);
    EXPECT_EQ(muted(), 0xFFF7u);
    unsetenv("MUTE_2SF_A");
    unsetenv("SOLO_2SF_3");
}

} // namespace
} // namespace kazo::nds
