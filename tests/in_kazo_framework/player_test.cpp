// The player base, over the loop format: silence, length, fade, volume, seeking and the library chain.

#include "fixtures/loop_format.h"
#include "fixtures/memory_config.h"
#include "fixtures/temp_folder.h"

#include <gtest/gtest.h>

namespace kazo {
namespace {

using fixtures::Sound;
using Track = fixtures::LoadedTrack<fixtures::LoopConfig, fixtures::LoopPlayer>;

constexpr int rate = 8000;

// A ramp that no two neighbouring frames of which count as silence, after `silentFrames` of silence.
Sound Ramp(int frames, int silentFrames = 0) {
    Sound sound(silentFrames * 2);
    for (int frame = 0; frame < frames; ++frame) {
        sound.push_back(static_cast<s16>(1000 + frame % 2000 * 10));
        sound.push_back(static_cast<s16>(-sound.back()));
    }
    return sound;
}

Sound Frames(const Sound& sound, int first, int count) {
    return {sound.begin() + first * 2, sound.begin() + (first + count) * 2};
}

class Player : public testing::Test {
protected:
    std::filesystem::path Write(const Sound& loop, const std::string& tags, const std::string& name = "a.loop") const {
        return folder.Write(name, fixtures::LoopFile(loop, tags));
    }

    static fixtures::Settings At(fixtures::Settings settings) {
        settings.emplace("SampleRate", std::to_string(rate));
        return settings;
    }

    // The loop format's engine is process-wide, so only one track is loaded at a time.
    static Sound Play(const std::filesystem::path& path, const fixtures::Settings& settings, std::size_t frames) {
        Track track(path, At(settings));
        return fixtures::Render(track.player, frames);
    }

    const fixtures::TempFolder folder;
};

TEST_F(Player, LeadingSilenceIsSkippedWithinTheAllowanceOfTheSetting) {
    // 100 frames in, sound starts in the middle of a block, which is then topped up behind it.
    const Sound shortSilence = Ramp(rate, 100);
    EXPECT_EQ(Play(Write(shortSilence, "", "b.loop"), {{"SkipSilenceOnStartSec", "5"}}, 576),
              Frames(shortSilence, 100, 576));

    const Sound loop = Ramp(rate * 2, rate * 3 / 2);
    const auto path = Write(loop, "");
    EXPECT_EQ(Play(path, {}, 576), Frames(loop, 0, 576));
    EXPECT_EQ(Play(path, {{"SkipSilenceOnStartSec", "2"}}, 576), Frames(loop, rate * 3 / 2, 576));
    // A second of silence is dropped, all but the frame that ends it; then the rest of it is played.
    EXPECT_EQ(Play(path, {{"SkipSilenceOnStartSec", "1"}}, rate), Frames(loop, rate - 1, rate));
}

TEST_F(Player, ATrackEndsAtItsLengthAndFadesToNothing) {
    const Sound loop = Ramp(3 * rate);
    const auto path = Write(loop, "length=1\nfade=1");
    {
        Track track(path, At({}));
        const Sound sound = fixtures::Render(track.player, 3 * rate);
        ASSERT_EQ(sound.size(), 2u * 2 * rate);
        EXPECT_EQ(Frames(sound, 0, rate + 1), Frames(loop, 0, rate + 1));
        for (const int frame : {rate * 3 / 2, 2 * rate - 1}) {
            const s32 factor = (2 * rate - frame) * 65536 / rate;
            EXPECT_EQ(sound[frame * 2], (loop[frame * 2] * factor) >> 16) << frame;
            EXPECT_EQ(sound[frame * 2 + 1], (loop[frame * 2 + 1] * factor) >> 16) << frame;
        }

        std::array<s16, 1152> buffer;
        unsigned frames = 1;
        EXPECT_TRUE(track.player.FillBuffer(buffer, frames));
        EXPECT_EQ(frames, 0u);
    }
    EXPECT_EQ(Play(path, {{"PlayInfinitely", "1"}}, 3 * rate), loop);
}

TEST_F(Player, VolumeSaturatesWhateverTheFactor) {
    const Sound loop = Ramp(rate);
    const std::pair<fixtures::Settings, std::string> saturated[] = {
        {{{"Volume", "2"}}, "volume=1e300"},
        {{{"Volume", "1e300"}}, "replaygain_track_gain=1e300"},
        {{}, "_gain=1000"},
    };
    for (const auto& [settings, tags] : saturated)
        EXPECT_EQ(Play(Write(loop, tags), settings, 2), (Sound{32767, -32768, 32767, -32768})) << tags;
    EXPECT_EQ(Play(Write(loop, "volume=0.5\n_gain=2"), {{"Volume", "0.5"}}, 1), (Sound{500, -500}));
}

TEST_F(Player, SeeksRenderForwardOrStartAgain) {
    const Sound loop = Ramp(4 * rate);
    Track track(Write(loop, "length=10"), At({{"SkipSilenceOnStartSec", "5"}}));
    fixtures::Render(track.player, rate);

    std::vector<u32> reports;
    EXPECT_FALSE(track.player.Seek(3000, {}, [&](u32 ms) { reports.push_back(ms); }));
    EXPECT_EQ(reports.back(), 3000u);
    EXPECT_EQ(fixtures::Render(track.player, 100), Frames(loop, 3 * rate, 100));
    EXPECT_FALSE(track.player.Seek(500));
    EXPECT_EQ(fixtures::Render(track.player, 100), Frames(loop, rate / 2, 100));
    EXPECT_TRUE(track.player.Seek(3500, [] { return true; }));
    EXPECT_EQ(fixtures::Render(track.player, 100), Frames(loop, rate / 2 + 100, 100)) << "A stopped seek stays put.";
}

TEST_F(Player, ASeekLandsWherePlaybackWasAndSkipsNoSilenceThere) {
    // Silence that is neither whole blocks nor whole seconds, then sound with a quiet half second at 2 s of playback.
    constexpr int lead = 1500;
    Sound loop = Ramp(2 * rate, lead);
    loop.resize(loop.size() + rate);
    const Sound more = Ramp(2 * rate);
    loop.insert(loop.end(), more.begin(), more.end());

    Track track(Write(loop, "length=10"), At({{"SkipSilenceOnStartSec", "5"}}));
    const Sound played = fixtures::Render(track.player, 4 * rate);
    ASSERT_EQ(played, Frames(loop, lead, 4 * rate));

    // Stopped while it skips the silence, a seek leaves the rest of it to the next one.
    EXPECT_TRUE(track.player.Seek(1000, [] { return true; }));
    // Back and forth, by less than a block, and to the start, where playback skips the silence itself.
    for (const int ms : {2000, 1000, 50, 0}) {
        EXPECT_FALSE(track.player.Seek(ms));
        EXPECT_EQ(fixtures::Render(track.player, rate), Frames(played, ms * rate / 1000, rate)) << ms;
    }
}

TEST_F(Player, ATrackThatCannotBeLoadedAgainHasEnded) {
    const Sound loop = Ramp(rate);
    const auto library = Write(loop, "", "library.loop");
    Track chained(Write({}, "length=10\n_lib=library.loop", "mini.loop"), At({}));
    fixtures::Render(chained.player, rate);
    std::filesystem::remove(library);
    EXPECT_THROW(chained.player.Seek(0), std::exception);
    EXPECT_EQ(fixtures::Render(chained.player, 100), Sound());
}

TEST_F(Player, TheLibraryChainHasLimits) {
    const Sound loop = Ramp(rate);
    // Files deeper than ten follow no library, so a file that names itself is read eleven times.
    {
        Track selfish(Write(loop, "_lib=a.loop"), At({}));
        EXPECT_EQ(selfish.player.filesMapped, 11u);
        EXPECT_EQ(fixtures::Render(selfish.player, 10), Frames(loop, 0, 10));
    }

    // With four such tags the depth alone would allow a million loads.
    EXPECT_THROW(Track(Write(loop, "_lib=a.loop\n_lib2=a.loop\n_lib3=a.loop\n_lib4=a.loop"), At({})),
                 std::runtime_error);

    // "_lib" comes first, its own file next, then "_lib2" and on, each laid over what came before.
    Write(Sound(4, 1), "", "low.loop");
    Write(Sound(2, 2), "_lib=low.loop", "middle.loop");
    folder.Write("high.loop", fixtures::LoopFile(Sound(2, 3), "", 1));
    Track layered(Write(Sound(2, 4), "_lib=middle.loop\n_lib2=high.loop"), At({}));
    EXPECT_EQ(fixtures::Render(layered.player, 2), (Sound{4, 4, 3, 3}));
    EXPECT_EQ(layered.player.filesMapped, 4u);
}

} // namespace
} // namespace kazo
