// in_kestan through its DLL: sound and settings page.

#include "plugin/plugin_test.h"

#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"

namespace kazo::test {
namespace {

using namespace fixtures;
using Texts = std::vector<std::string>;

// The sound processor needs a few frames for the upload.
constexpr std::size_t settled = 8000;

// Loads the built DLL and not the classes behind it, so the library must exist before these tests
// run.
class KestanTest : public PluginTest {
protected:
    KestanTest() : PluginTest(KAZO_DIST "/in_kestan.dll") {}
};

TEST_F(KestanTest, PlaysTheToneUntilTheSettingsDialogMutesIt) {
    EXPECT_STREQ(plugin->description, "VORU Zadovad v0.9b");
    // No interpolation and no skipped silence, so that the measured wave and the frame counts do
    // not depend on defaults.
    Configure({{"Interpolation", "0"}, {"SkipSilenceOnStartSec", "0"}});
    const Sound tone = Start(folder.Write("tone.snsf", SnsfFile(SnesToneCartridge())), 30000);
    // The start is left out, since the tone is not there yet.
    EXPECT_NEAR(Frequency(Left(tone, settled), 44100), 1996.875, 0.1);
    // Allows one percent either way.
    EXPECT_NEAR(Rms(Left(tone, settled)), 7879, 79);

    WithSettingsDialog([&](const Window& dialog) {
        dialog.ShowPage(1);
        dialog.Screenshot("kestan-output");
        EXPECT_EQ(dialog.After("Sample Rate").Selection(), Texts{"44100"});
        // The names are compared letter by letter, as the plug-in spells them.
        EXPECT_EQ(dialog.After("Interpolation").Entries(), (Texts{"None", "Linear", "Guassian", "Cubic", "Sinc"}));
        EXPECT_EQ(dialog.After("Interpolation").Selection(), Texts{"None"});
        EXPECT_EQ(dialog.After("Mute").Entries().back(), "BRRPCM 8");
        EXPECT_FALSE(dialog.Child("Separate Echo Buffer").Checked());
        dialog.Child("Separate Echo Buffer").Click();
        dialog.After("Interpolation").Select("Sinc");
        dialog.After("Mute").Select("BRRPCM 1");
        Confirm(dialog);
    });
    EXPECT_EQ(Setting("SeparateEchoBuffer"), "1");
    // Rows count from 0, so Sinc is 4.
    EXPECT_EQ(Setting("Interpolation"), "4");
    // One digit for each of eight voices, the first voice rightmost.
    EXPECT_EQ(Setting("Mutes"), "00000001");
    // Skips 10000 samples in which the tone may still sound, then demands complete silence.
    EXPECT_EQ(Peak(Left(Continue(20000), 10000)), 0);
}

TEST_F(KestanTest, PlaysTheDemoTuneAlikeAfterABackwardSeek) {
    const Sound first = Start(folder.Write("demo.snsf", SnsfDemoTune()), 40000);
    // Makes sure there is music, as two silent renderings would also be equal.
    EXPECT_GT(Peak(first), 4000);
    // Every sample must match, so nothing from the first pass may survive the seek back to 0.
    EXPECT_TRUE(SeekTo(0, 40000) == first);
}

} // namespace
} // namespace kazo::test
