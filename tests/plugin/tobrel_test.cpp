// in_tobrel through its DLL: sound and settings page.

#include "plugin/plugin_test.h"

#include "fixtures/twosf/cartridge.h"
#include "fixtures/twosf/demo_tune.h"

namespace kazo::test {
namespace {

using namespace fixtures;
using Texts = std::vector<std::string>;

class TobrelTest : public PluginTest {
protected:
    TobrelTest() : PluginTest(KAZO_DIST "/in_tobrel.dll") {}
};

TEST_F(TobrelTest, PlaysTheToneUntilTheSettingsDialogMutesIt) {
    EXPECT_STREQ(plugin->description, "Tobrel 2SF v0.9b");
    const Sound tone = Start(folder.Write("tone.2sf", TwosfFile(DsRootCartridge())), 10000);
    // 1022.75 Hz is 32728 / 32, so a cycle takes 32 frames.
    EXPECT_NEAR(Frequency(Left(tone, 100), 32728), 1022.75, 0.01);
    EXPECT_EQ(Peak(Left(tone)), 16128);

    WithSettingsDialog([&](const Window& dialog) {
        dialog.ShowPage(1);
        dialog.Screenshot("tobrel-output");
        EXPECT_EQ(dialog.After("Sample Rate").Entries(), Texts{"32728"});
        EXPECT_EQ(dialog.After("Interpolation").Selection(), Texts{"Cosine"});
        dialog.After("Interpolation").Select("Sharp");
        dialog.After("Mute").Select("SPU 9");
        Confirm(dialog);
    });
    EXPECT_EQ(Setting("Interpolation"), "3");
    // The digits run from SPU 16 on the left to SPU 1 on the right, so SPU 9 is the ninth from the
    // right.
    EXPECT_EQ(Setting("Mutes"), "0000000100000000");
    // The track waited at the full output while the dialog was open, so these frames are rendered
    // after the mute was confirmed.
    EXPECT_EQ(Peak(Left(Continue(3000), 1200)), 0);
}

TEST_F(TobrelTest, PlaysTheDemoTuneAlikeAfterABackwardSeek) {
    const Sound first = Start(folder.Write("demo.2sf", TwosfDemoTune()), 20000);
    // Rules out silence, which would be alike after any seek.
    EXPECT_GT(Peak(first), 8000);
    EXPECT_TRUE(SeekTo(0, 20000) == first);
}

class TobrelProfile : public PluginTest, public testing::WithParamInterface<Profile> {
protected:
    TobrelProfile() : PluginTest(KAZO_DIST "/in_tobrel.dll", GetParam().iniFile) {
        // The base class has already initialised the plug-in by now, so this answer counts only
        // from the next Init, which Configure brings about.
        host.answersWideIniPath = GetParam().wideAnswer;
    }
};

TEST_P(TobrelProfile, HoldsTheSettingsThatThePluginUsesAndSaves) {
    ASSERT_TRUE(ShowsTheFault(GetParam()));
    Configure({{"Mutes", "0000000100000000"}});
    // Silence shows that the plug-in read the mute from the host's file; in another folder it
    // would have found no such key, and the tone would sound.
    EXPECT_EQ(Peak(Left(Start(folder.Write("tone.2sf", TwosfFile(DsRootCartridge())), 3000), 1200)), 0);
    WithSettingsDialog([&](const Window& dialog) {
        dialog.ShowPage(1);
        EXPECT_EQ(dialog.After("Mute").Selection(), Texts{"SPU 9"});
        dialog.After("Interpolation").Select("Sharp");
        Confirm(dialog);
    });
    EXPECT_EQ(Setting("Interpolation"), "3");
    // The dialog was confirmed with the mute untouched, so saving must write it back as it was
    // loaded.
    EXPECT_EQ(Setting("Mutes"), "0000000100000000");
}

INSTANTIATE_TEST_SUITE_P(Answers, TobrelProfile, testing::ValuesIn(profiles), ProfileName);

} // namespace
} // namespace kazo::test
