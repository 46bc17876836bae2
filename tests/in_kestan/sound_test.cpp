// Sound with known answers, and small cartridges that show the console's timing, through the whole engine.

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/bus/memory.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kazo {
namespace {

using namespace fixtures;
using Track = LoadedTrack<KazoConfig_SNSF, KazoPlayer_SNSF>;

// Plays synthetic cartridges whose pitch, level, echo or memory contents are known beforehand and
// compares the result with those numbers. Play writes a cartridge to a file, loads it into a fresh
// track and returns interleaved stereo, which Left and Right split before it is measured. The
// cartridge tests at the end load a track in the same way, but then step the engine's frames
// directly and read the console's RAM. Both ways use the one shared console, so tracks have to
// follow one another.
constexpr double rate = 44100;
// 31950 Hz over the 16 samples of the tone's block.
constexpr double toneFrequency = 1996.875;
// The sound processor needs a few frames for the upload.
constexpr std::size_t settled = 8000;
// A looping block whose samples are all 4096.
const Bytes constantBlock = {0xB3, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44};

class SnsfSoundTest : public testing::Test {
protected:
    // The track is local, so its player is gone when the sound is returned and the next Play can
    // build another. The same file name is overwritten by each call.
    Sound Play(const Bytes& cartridge, const Settings& settings = {}, std::size_t frames = 30000) const {
        Track track(folder.Write("test.snsf", SnsfFile(cartridge)), settings);
        return Render(track.player, frames);
    }

    static Settings Interpolation(int mode) { return {{"Interpolation", std::to_string(mode)}}; }

    const TempFolder folder;
};

// The distances between rising crossings of zero.
std::vector<std::size_t> Periods(std::span<const s16> samples) {
    std::vector<std::size_t> periods;
    // Zero stands for no crossing yet. The loop starts at 1, so no real crossing can have that
    // index.
    std::size_t last = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // A step from below zero to zero or above. The samples -5, 3, -2, 4 cross at 1 and 3 and
        // give the single distance 2; n crossings give n - 1 distances.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (last != 0)
                periods.push_back(i - last);
            last = i;
        }
    }
    return periods;
}

TEST_F(SnsfSoundTest, TheToneHasItsPitchAndLevelInEveryRegion) {
    struct Case {
        u8 region;
        int interpolation;
        double rms;
    };
    for (const Case test : {Case{snesRegionNtsc, 0, 7879}, Case{snesRegionNtsc, 2, 7355}, Case{snesRegionPal, 0, 7879},
                            Case{snesRegionPal, 2, 7355}}) {
        SCOPED_TRACE(testing::Message() << "region " << int{test.region} << ", interpolation " << test.interpolation);
        const Sound sound = Play(SnesToneCartridge({.region = test.region}), Interpolation(test.interpolation), 60000);
        // 60,000 frames of two samples each.
        ASSERT_EQ(sound.size(), 120000u);
        for (const auto& side : {Left(sound, settled), Right(sound, settled)}) {
            EXPECT_NEAR(Frequency(side, rate), toneFrequency, 0.1);
            EXPECT_NEAR(Rms(side), test.rms, test.rms / 1000);
            // Unbroken: no sample of the sound processor is lost or repeated, in a PAL frame or any other.
            const auto periods = Periods(side);
            // One period is 44100 / 1996.875, or about 22.08 output samples, so the 52,000 frames
            // after settling hold about 2,350. Whole distances can then be just 22 or 23. A sample
            // lost or repeated by the sound processor would shift a crossing by about 1.4.
            ASSERT_GT(periods.size(), 2000u);
            EXPECT_GE(std::ranges::min(periods), 22u);
            EXPECT_LE(std::ranges::max(periods), 23u);
        }
    }
}

TEST_F(SnsfSoundTest, AConstantSampleIsHeardAtItsLevelUntilItsVoiceIsMuted) {
    const Bytes constant = SnesToneCartridge({.block = constantBlock});
    for (const int interpolation : {0, 4}) {
        const Sound sound = Play(constant, Interpolation(interpolation));
        EXPECT_TRUE(std::ranges::all_of(Left(sound, settled), [](s16 sample) { return std::abs(sample - 8001) <= 1; }));
        EXPECT_TRUE(
            std::ranges::all_of(Right(sound, settled), [](s16 sample) { return std::abs(sample - 8001) <= 1; }));
    }

    // The rightmost digit is bit 0, the voice that plays the tone.
    Track track(folder.Write("constant.snsf", SnsfFile(constant)), {{"Mutes", "00000001"}});
    // No settling time is skipped here: the mute must hold from the first frame, and after the
    // reload below.
    EXPECT_EQ(Peak(Left(Render(track.player, 30000))), 0);
    track.player.Seek(0);
    EXPECT_EQ(Peak(Render(track.player, 30000)), 0);
    // The other voices are still heard.
    track.config.mutes = 0xFE;
    // Applies the new mask to the playing track without a reload. Bit 0 of 0xFE is clear, so the
    // tone's voice returns, and it is measured 5,000 frames later.
    track.config.ConfigurePlayer(track.player, false);
    EXPECT_NEAR(Left(Render(track.player, 10000))[5000], 8001, 1);
}

TEST_F(SnsfSoundTest, TheEchoComesBackAfterItsDelayInEitherBuffer) {
    const Bytes echo = SnesToneCartridge({.block = constantBlock, .echo = true});
    // 1,024 samples of the S-DSP.
    constexpr double delay = 1024 * rate / 31950;
    for (const char* separate : {"0", "1"}) {
        SCOPED_TRACE(separate);
        const auto left = Left(Play(echo, {{"SeparateEchoBuffer", separate}, {"Interpolation", "0"}}, 40000));
        // The thresholds lie between the levels: 4000 is halfway up to the plain 8001, and 9000 is
        // between that and the 10017 reached with the echo added.
        const auto onset = std::ranges::find_if(left, [](s16 sample) { return sample > 4000; }) - left.begin();
        const auto step = std::ranges::find_if(left, [](s16 sample) { return sample > 9000; }) - left.begin();
        // A search that finds nothing gives 40000, so this stops the test before the positions are
        // used as indexes. A sample above 9000 is also above 4000, so the onset is then found too.
        ASSERT_LT(step, 30000);
        EXPECT_NEAR(step - onset, delay, 3);
        EXPECT_NEAR(left[onset + 100], 8001, 1);
        EXPECT_NEAR(left[step - 20], 8001, 1);
        // The level must hold to the end, so the echo adds its share once and does not build up on
        // itself.
        EXPECT_TRUE(std::all_of(left.begin() + step + 10, left.end(),
                                [](s16 sample) { return std::abs(sample - 10017) <= 1; }));
    }
}

TEST_F(SnsfSoundTest, NothingOfOneTrackReachesTheNext) {
    const Bytes a = SnesToneCartridge();
    const Bytes b = SnesToneCartridge({.pitch = 0x0C00, .echo = true});
    const Sound first = Play(a);
    // A different pitch, an echo and the separate buffer leave as much changed state behind as
    // possible before the first cartridge is played again.
    EXPECT_GT(Peak(Play(b, {{"SeparateEchoBuffer", "1"}})), 9000);
    EXPECT_TRUE(Play(a) == first);
    const Sound demo = Play(SnesDemoCartridge());
    EXPECT_TRUE(Play(a) == first);
    EXPECT_TRUE(Play(SnesDemoCartridge()) == demo);
}

TEST_F(SnsfSoundTest, TheDemoTunePlaysSeveralVoicesWithEcho) {
    Track track(folder.Write("demo.snsf", SnsfDemoTune()));
    const Sound sound = Render(track.player, 16 * 44100);
    EXPECT_EQ(sound.size(), 2u * 16 * 44100);
    EXPECT_GT(Rms(Left(sound, settled)), 1500);
    // A peak below the largest 16-bit value means that the mix does not clip.
    EXPECT_LT(Peak(Left(sound)), 32767);
    EXPECT_LT(Peak(Right(sound)), 32767);
}

// These run the console a frame at a time after the player has loaded it.
class SnesCartridgeTest : public SnsfSoundTest {
protected:
    // emplace destroys the old track before it builds the new one, which the single console
    // requires.
    void Load(const Bytes& cartridge) { track.emplace(folder.Write("test.snsf", SnsfFile(cartridge))); }

    static void RunFrames(int count) {
        for (int i = 0; i < count; ++i)
            snes::snes_runFrame();
    }

    static u8 Ram(u32 address) { return snes::snesMemory.ram[address]; }
    // The low byte comes first, as the 65C816 stores its words.
    static u16 Ram16(u32 address) { return static_cast<u16>(Ram(address) | Ram(address + 1) << 8); }

    std::optional<Track> track;
};

TEST_F(SnesCartridgeTest, AnNmiStartsEachFrame) {
    Load(SnesNmiCartridge());
    // Two frames let the cartridge finish its setup, so the count starts from a steady state.
    RunFrames(2);
    const u16 before = Ram16(0);
    RunFrames(10);
    EXPECT_EQ(Ram16(0) - before, 10);
}

TEST_F(SnesCartridgeTest, TimerIrqsComeAtTheirLines) {
    Load(SnesIrqCartridge());
    RunFrames(2);
    const u16 before = Ram16(0);
    RunFrames(10);
    // Two interrupts in each of ten frames.
    EXPECT_EQ(Ram16(0) - before, 20);
    // Bit 7 of each stored byte is the V-blank flag as the handler saw it.
    EXPECT_EQ(Ram(2), 0x00); // line 100, before V-blank
    EXPECT_EQ(Ram(3), 0x80); // line 240, in it
}

TEST_F(SnesCartridgeTest, DmaCopiesAndFills) {
    Load(SnesDmaCartridge());
    // The byte just behind the filled area, kept to show that the transfer stops in time.
    const u8 after = Ram(0x2000 + 256 + 16);
    RunFrames(1);
    // The cartridge's mark must be there before the copied bytes are worth comparing.
    ASSERT_EQ(Ram(0x10), 0xA5);
    for (u32 i = 0; i < 256; ++i)
        ASSERT_EQ(Ram(0x2000 + i), SnesDmaTable(i)) << i;
    for (u32 i = 256; i < 256 + 16; ++i)
        ASSERT_EQ(Ram(0x2000 + i), SnesDmaTable(0)) << i;
    EXPECT_EQ(Ram(0x2000 + 256 + 16), after);
}

TEST_F(SnesCartridgeTest, HdmaFollowsItsTableEveryFrame) {
    Load(SnesHdmaCartridge());
    const u8 after = Ram(0x3005);
    // The first frame begins before HDMA is switched on.
    RunFrames(1);
    // The same five bytes must stand there after each frame. If the destination ran on instead of
    // starting again at 0x3000, the next frame's data would reach the sixth byte.
    for (int frame = 0; frame < 3; ++frame) {
        RunFrames(1);
        const u8 expected[] = {0x11, 0x22, 0x31, 0x32, 0x33, after};
        for (u32 i = 0; i < std::size(expected); ++i)
            EXPECT_EQ(Ram(0x3000 + i), expected[i]) << i;
    }
}

} // namespace
} // namespace kazo
