// From file to samples.

#include "fixtures/memory_config.h"
#include "fixtures/ncsf/sdat_builder.h"
#include "fixtures/ncsf/sequence_builder.h"
#include "fixtures/psf_builder.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/kazo_player_ncsf.h"

#include <gtest/gtest.h>

namespace kazo {
namespace {

using namespace fixtures;
using enum ncsf::Command;
using Track = LoadedTrack<KazoConfig_NCSF, KazoPlayer_NCSF>;

// Each test gets its own fixture and thus its own folder. Files are written there and loaded by
// path, as libraries are found by name beside the file that asks for them.
class NcsfPlayer : public testing::Test {
protected:
    // Sequence 0 is an endless A, and sequence 1 the A above.
    static Bytes Tones() {
        return Sdat{.sequences = {Sequence().Note(69, 0).Do(End), Sequence().Note(81, 0).Do(End)},
                    .instruments = {squareRegion}}
            .Build();
    }

    // The name is the same on each call, so a test that needs several files at once writes the
    // others through folder.
    std::filesystem::path Write(const Bytes& file) const { return folder.Write("track.ncsf", file); }

    // Renders two seconds at the given rate and measures the left channel, so the result is in
    // hertz whatever the rate.
    double Pitch(const Bytes& file, u32 rate = 44100) const {
        Track track(Write(file), {{"SampleRate", std::to_string(rate)}});
        return Frequency(Left(Render(track.player, 2 * rate), rate / 10), rate);
    }

    const TempFolder folder;
};

// 96 steps are two beats of 48 and last one second at the starting tempo. The pitch has to be
// 440.1 within 0.05, so an exact 440 would fail.
TEST_F(NcsfPlayer, PitchAndTempoAreTheSameAtEveryRate) {
    const Sdat second = {.sequences = {Sequence().Note(69, 96).Do(End)}, .instruments = {squareRegion}};
    for (const u32 rate : commonSampleRates) {
        EXPECT_NEAR(Pitch(NcsfFile(Tones()), rate), 440.1, 0.05) << rate;

        Track track(Write(NcsfFile(second.Build())), {{"SampleRate", std::to_string(rate)}});
        const auto sound = Left(Render(track.player, 2 * rate));
        // A square wave stays at one of two levels, so counting the samples that are not zero
        // gives the time it sounds, wherever in the recording it starts.
        const auto sounding = std::count_if(sound.begin(), sound.end(), [](s16 sample) { return sample != 0; });
        // The release takes one more tick.
        EXPECT_NEAR(double(sounding) / rate, 1.0 + ncsf::secondsPerTick, 0.001) << rate;
    }
}

TEST_F(NcsfPlayer, TheLastFileOfAChainToNameASequencePicksIt) {
    folder.Write("first.ncsflib", NcsfFile(Tones(), std::nullopt));
    folder.Write("second.ncsflib", NcsfFile(Tones(), 1));
    // The file itself has no program here, so the archive comes from the library alone and only
    // the choice of sequence differs. The library is applied first and the file after it, so the
    // file's number wins, even if it is 0. If neither names one, sequence 0 plays.
    EXPECT_NEAR(Pitch(NcsfFile({}, 1, "_lib=first.ncsflib\n")), 880, 1);
    EXPECT_NEAR(Pitch(NcsfFile({}, 0, "_lib=second.ncsflib\n")), 440, 1);
    EXPECT_NEAR(Pitch(NcsfFile({}, std::nullopt, "_lib=second.ncsflib\n")), 880, 1);
    EXPECT_NEAR(Pitch(NcsfFile({}, std::nullopt, "_lib=first.ncsflib\n")), 440, 1);

    // A shorter program covers only the start of the image: here, up to a key.
    Bytes patch = Tones();
    // Key, velocity and length of the first note. The patch is cut right behind the key, which
    // becomes 57, an octave below 69, so 220 Hz is heard only if the velocity and length still
    // come from the library.
    const u8 note[] = {69, 127, 0};
    patch.erase(std::search(patch.begin(), patch.end(), note, std::end(note)) + 1, patch.end());
    patch.back() = 57;
    // The header holds the length of the archive at offset 8. It is written after the cut, so that
    // it matches the shorter program.
    storeLE<u32>(&patch[8], patch.size());
    EXPECT_NEAR(Pitch(NcsfFile(patch, 0, "_lib=first.ncsflib\n")), 220, 1);
}

TEST_F(NcsfPlayer, RefusesMalformedAreas) {
    folder.Write("good.ncsflib", NcsfFile(Tones()));
    const std::string library = "_lib=good.ncsflib\n";
    // In turn: a wrong version, no archive at all, a sequence number of three bytes, a sequence 2
    // where only 0 and 1 exist, and a program that stops before its length. The last three name a
    // good library, so the refusal must come from the file's own areas.
    const Psf files[] = {{.version = 0x24, .program = Tones()},
                         {.version = 0x25},
                         {.version = 0x25, .reserved = {0, 0, 0}, .tags = library},
                         {.version = 0x25, .reserved = {2, 0, 0, 0}, .tags = library},
                         {.version = 0x25, .program = {'S', 'D', 'A', 'T'}, .tags = library}};
    for (const Psf& file : files)
        EXPECT_THROW(Track(Write(file.Build())), std::exception);
}

TEST_F(NcsfPlayer, AMutedChannelPlaysOnUnheardAndASeekRepeatsTheSound) {
    // The track's pan of 0 puts the square wave on the left, and the noise region's own pan of 191
    // carries it over to the right. Each side thus shows one channel alone.
    const Sdat sdat = {.sequences = {Sequence().Set(Pan, 0).Note(69, 0).Set(Program, 1).Note(60, 0).Do(End)},
                       .instruments = {squareRegion, Region{.type = 3, .pan = 191}}};
    const auto file = Write(NcsfFile(sdat.Build()));
    // The digits run from channel 15 down to channel 0, so the 1 stands for channel 8, the first
    // that a square wave takes.
    Track plain(file), muted(file, {{"Mutes", "0000000100000000"}});

    const Sound start = Render(plain.player, 5000), mutedStart = Render(muted.player, 5000);
    EXPECT_EQ(Peak(Left(start)), 32767);
    EXPECT_EQ(Peak(Left(mutedStart)), 0);
    EXPECT_EQ(Right(mutedStart), Right(start));

    // Both players have rendered 5,000 frames. Once the mute is lifted they can only agree if the
    // muted channel kept its place in the wave all along.
    muted.config.mutes = 0;
    muted.config.ConfigurePlayer(muted.player, false);
    EXPECT_EQ(Render(muted.player, 5000), Render(plain.player, 5000));

    plain.player.Seek(0);
    EXPECT_EQ(Render(plain.player, 5000), start);
}

TEST_F(NcsfPlayer, TheInterpolationSettingPicksTheFilter) {
    const Sdat sdat = {
        .sequences = {Sequence().Note(60, 0).Do(End)}, .instruments = {Region{}}, .waves = {Pcm16(Sine(6, 0.9), 0)}};
    const auto sound = [&](const char* mode) {
        Track track(Write(NcsfFile(sdat.Build())), {{"Interpolation", mode}});
        return Render(track.player, 2000);
    };
    // The number 9 acts as 2, and text that is no number acts as 4. The last check keeps these two
    // from passing merely because the setting has no effect.
    EXPECT_EQ(sound("9"), sound("2"));
    EXPECT_EQ(sound("x"), sound("4"));
    EXPECT_NE(sound("2"), sound("4"));
}

} // namespace
} // namespace kazo
