// 2SF files, from the disk to finished sound.

#include "fixtures/memory_config.h"
#include "fixtures/psf_builder.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "fixtures/twosf/cartridge.h"
#include "fixtures/twosf/demo_tune.h"
#include "in_tobrel/core/cartridge.h"
#include "in_tobrel/core/system.h"
#include "in_tobrel/kazo_config_2sf.h"
#include "in_tobrel/kazo_player_2sf.h"

#include <gtest/gtest.h>

namespace kazo {
namespace {

using namespace fixtures;
using Track = LoadedTrack<KazoConfig_2SF, KazoPlayer_2SF>;

// Gives each test its own temporary folder, so that file names can repeat between tests, and the
// two steps they share: making a small looping 2SF file and rendering a file from its start.
class TwosfPlayerTest : public testing::Test {
protected:
    std::filesystem::path Loop(const std::string& name, std::array<s16, 4> samples,
                               const std::string& tags = {}) const {
        // The four 16-bit samples take 8 bytes, which is the length of two 32-bit words that Play
        // is given.
        DsScript script = DsScript().SoundOn().WriteSamples(dsSampleAddress, samples);
        const Bytes arm7 = script.Play(0, {.control = 0xA840007F, .length = 2}).ThenHalt();
        return folder.Write(name, TwosfFile(DsCartridge{.arm7 = arm7}.Build(), tags));
    }

    // The track lives only for this call. It must be gone before the next file is loaded, because
    // a second player beside a living one throws.
    static Sound Play(const std::filesystem::path& file, const Settings& settings = {}) {
        Track track(file, settings);
        return Render(track.player, 5000);
    }

    const TempFolder folder;
};

TEST_F(TwosfPlayerTest, NothingOfOneTrackReachesTheNext) {
    const auto a = Loop("a.2sf", {0, 16000, 0, -16000}, "_frames=5\n");
    const auto b = Loop("b.2sf", {9000, 9000, -9000, -9000}, "_frames=30\n");
    // The first sound is kept before b runs with other samples, another frame count and a changed
    // setting. Anything these left behind would show when a is played again.
    const Sound first = Play(a);
    // Half of the sample value 9000.
    EXPECT_NEAR(Peak(Play(b, {{"Interpolation", "0"}})), 4500, 1);
    EXPECT_EQ(Play(a), first);
    // Frames that are run ahead are heard like any others.
    EXPECT_EQ(Play(Loop("c.2sf", {0, 16000, 0, -16000})), first);
    // Two billion still fits a signed 32-bit integer, so the tag is a valid number, unlike "many"
    // below. The sound must be the same as with five frames or with no tag.
    EXPECT_EQ(Play(Loop("d.2sf", {0, 16000, 0, -16000}, "_frames=2000000000\n")), first);
}

TEST_F(TwosfPlayerTest, ABackwardSeekRepeatsTheSoundAndASecondPlayerCannotDisturbIt) {
    const auto file = folder.Write("demo.2sf", TwosfDemoTune());
    Track track(file);
    const Sound first = Render(track.player, 60000);
    // These bounds keep the comparison meaningful: silence would equal silence, and clipped peaks
    // could hide a difference.
    EXPECT_GT(Peak(first), 8000);
    EXPECT_LT(Peak(first), 32767);
    track.player.Seek(0);
    // The refused player comes between the seek and the second rendering, so any harm to the
    // shared machine would be heard.
    EXPECT_THROW(Track{file}, std::runtime_error);
    EXPECT_TRUE(Render(track.player, 60000) == first);
}

TEST_F(TwosfPlayerTest, FramesAheadRunOnlyOnceSoundIsAskedFor) {
    // For a guest that never rests each frame is dear, and a load must not keep the player waiting for six hundred.
    const Bytes busy = DsScript().ThenRepeat();
    Track track(folder.Write("busy.2sf", TwosfFile(DsCartridge{.arm9 = busy, .arm7 = busy}.Build(), "_frames=600\n")));
    // The timer is global and must be read before Render. Zero after loading shows that none of
    // the 600 frames has run yet.
    EXPECT_EQ(nds::nds_timer, 0u);
    Render(track.player, 1);
    EXPECT_GT(nds::nds_timer, 0u);
}

TEST_F(TwosfPlayerTest, AMutedChannelIsSilent) {
    const auto file = folder.Write("tone.2sf", TwosfFile(DsToneCartridge(), "_frames=1\n"));
    // The eighth character belongs to the tone's channel. The second string is the inverse of the
    // first and mutes the fifteen others, which must leave the tone at full level.
    EXPECT_EQ(Peak(Play(file, {{"Mutes", "0000000100000000"}})), 0);
    EXPECT_EQ(Peak(Play(file, {{"Mutes", "1111111011111111"}})), 16384);
}

TEST_F(TwosfPlayerTest, AMiniFileIsLaidOverItsLibrary) {
    const Bytes library = DsToneCartridge();
    folder.Write("game.2sflib", TwosfFile(library));
    folder.Write("far.2sflib", TwosfFile(Bytes(0x10), {}, 0x2000));
    // The timer is the value of the fourth step from the end.
    const Bytes octaveUp = {0x00, 0xFC};
    // Steps are 12 bytes long: three of them follow, 36 bytes, and the value is the last 4 bytes
    // of the one before. The two new bytes replace its lower half with 0xFC00, which is 1024 below
    // 0x10000.
    const auto offset = static_cast<u32>(library.size() - 3 * 12 - 4);
    Track track(folder.Write("a.mini2sf", TwosfFile(octaveUp, "_lib=game.2sflib\n_lib2=far.2sflib\n", offset)));
    EXPECT_NEAR(Frequency(Left(Render(track.player, 5000), 100), 32728), 2045.5, 0.1);
    EXPECT_EQ(nds::cartImage.length, 24585u);
    // One less than 32768, the first power of two that holds 24585 bytes.
    EXPECT_EQ(nds::cartImage.mask, 0x7FFFu);
}

TEST_F(TwosfPlayerTest, BadFilesAreRefused) {
    const Bytes tone = DsToneCartridge();
    // A few bytes that announce 300 MB, zero-filled.
    Bytes hollow = ProgramPiece(0, {});
    storeLE<u32>(&hollow[4], 300 << 20);
    // The offset 0xFFFFFFF0 is only 16 bytes below the 32-bit limit, so adding the size of the
    // program wraps around. The last file names itself as both of its libraries.
    const Bytes files[] = {Psf{.version = 0x24}.Build(),
                           Psf{.version = 0x23, .program = ProgramPiece(0, tone)}.Build(),
                           TwosfFile(tone, {}, 512 << 20),
                           TwosfFile(tone, {}, 0xFFFFFFF0),
                           TwosfFile(tone, "_frames=many\n"),
                           Psf{.version = 0x24, .program = hollow, .tags = "_lib=bad.2sf\n_lib2=bad.2sf\n"}.Build()};
    for (const Bytes& file : files)
        EXPECT_ANY_THROW(Track(folder.Write("bad.2sf", file))) << &file - files;
}

} // namespace
} // namespace kazo
