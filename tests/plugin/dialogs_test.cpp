/*
 * Operates the loop plug-in's real windows, from the settings dialog to the info and about boxes,
 * and checks what reaches the ini file and the track being played. Controls are found by the text
 * of the label before them, so a renamed label breaks a test. One set of edited settings serves
 * twice: as the expected result of typing, and as the starting point for a reset. The last suite
 * repeats a load and save for each place where the ini file may lie.
 */
#include "plugin/loop_plugin_test.h"

#include <clocale>
#include <optional>

namespace kazo::test {
namespace {

using Entries = std::vector<std::string>;

class Dialogs : public LoopPluginTest {
protected:
    static constexpr const char* titleNote = "NOTE: ";

    // The title page's label is known only by how it begins, so the labels are searched for that
    // prefix and the control after the match is returned. Throwing makes a missing page fail at
    // once.
    static Window TitleBox(const Window& dialog) {
        for (const Window& label : dialog.Children("Static")) {
            if (label.Text().starts_with(titleNote))
                return dialog.After(label.Text());
        }
        throw std::runtime_error("There is no title page.");
    }

    // Compares only the keys given; others in the ini file may hold anything.
    void ExpectStored(const fixtures::Settings& expected) const {
        for (const auto& [key, value] : expected)
            EXPECT_EQ(Setting(key), value) << key;
    }

    // These are the stored forms, not the typed ones: 90 seconds become 1:30, 0.5 becomes 0.500000
    // and a chosen row becomes a number. In Mutes the rightmost digit is the first side, so 10
    // mutes Side 2.
    const fixtures::Settings edited = {
        {"PlayInfinitely", "1"},
        {"DefaultLength", "1:05.5"},
        {"DefaultFade", "1.5"},
        {"Volume", "0.500000"},
        {"SkipSilenceOnStartSec", "0"},
        {"DetectSilenceSec", "1:30"},
        {"VolumeType", "1"},
        {"PeakType", "2"},
        {"SampleRate", "48000"},
        {"Interpolation", "0"},
        {"TitleFormat", "é %title%"},
        {"Mutes", "10"},
    };
};

// Types everything under a locale with a decimal comma, where a number read or written through the
// C library would come out differently.
TEST_F(Dialogs, EditsReachTheIniFileAndThePlayingTrack) {
    // The plug-in shares its C library, and so its locale, with the host.
    struct German {
        German() { EXPECT_TRUE(std::setlocale(LC_NUMERIC, "German")); }
        ~German() { std::setlocale(LC_NUMERIC, "C"); }
    };
    // Optional, so that the locale can end before the checks, yet is also restored if the test
    // leaves early.
    std::optional<German> german(std::in_place);
    Start(RampFile("title=T"), 576);
    WithSettingsDialog([&](const Window& dialog) {
        // The dialog shows itself before it disables its owner.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(host.Window()); }));
        dialog.Child("Play Infinitely").Click();
        dialog.After("Default play length (m:s)").SetText("1:05.5");
        // A comma is accepted, but a point is stored.
        dialog.After("Default fadeout length (m:s)").SetText("1,5");
        dialog.After("Skip silence on start (s)").SetText("0");
        dialog.After("Detect silence (s)").SetText("90");
        dialog.After("Volume").SetText("0.5");
        dialog.After("ReplayGain").Select("Use Volume Tag");
        dialog.After("Clip Protect").Select("Album");
        dialog.After("Sample Rate").Select("48000");
        dialog.After("Interpolation").Select("Rough");
        dialog.After("Mute").Select("Side 2");
        TitleBox(dialog).SetText("é %title%");
        Confirm(dialog);
    });
    // Still under the German locale, the dialog shows a point and drops the trailing zeros.
    WithSettingsDialog([&](const Window& dialog) { EXPECT_EQ(dialog.After("Volume").Text(), "0.5"); });
    german.reset();

    EXPECT_TRUE(IsWindowEnabled(host.Window()));
    ExpectStored(edited);
    // 576 frames were already taken, so the next is frame 576: halved by the volume on the left,
    // silent on the right because Side 2 is muted.
    EXPECT_EQ(Continue(1), (Sound{static_cast<s16>(Ramp(576, 1)[0] / 2), 0}));
    // The new title format applies to the playing track without a restart.
    EXPECT_EQ(plugin.GetFileInfo().title, "é T");
}

// Resets twice, first cancelled and then confirmed. The first must leave the ini file as it was
// although the controls already showed the defaults.
TEST_F(Dialogs, ResetCountsOnlyWhenConfirmed) {
    Configure(edited);
    WithSettingsDialog([&](const Window& dialog) {
        EXPECT_TRUE(dialog.Child("Play Infinitely").Checked());
        EXPECT_EQ(dialog.After("Detect silence (s)").Text(), "1:30");
        EXPECT_EQ(dialog.After("Sample Rate").Selection(), Entries{"48000"});
        EXPECT_EQ(dialog.After("Mute").Selection(), Entries{"Side 2"});

        dialog.Child("Reset Defaults").Click();
        EXPECT_EQ(dialog.After("Default play length (m:s)").Text(), "1:55");
        EXPECT_EQ(dialog.After("Volume").Text(), "1");
        EXPECT_EQ(dialog.After("Mute").Selection(), Entries{});
        for (const int page : {0, 1, 2}) {
            dialog.ShowPage(page);
            dialog.Screenshot("loop-settings-" + std::to_string(page));
        }
        dialog.Child("Cancel").ClickWithoutWaiting();
    });
    ExpectStored(edited);

    WithSettingsDialog([&](const Window& dialog) {
        dialog.Child("Reset Defaults").Click();
        Confirm(dialog);
    });
    // Mutes has one digit for each of the two sides.
    ExpectStored({{"PlayInfinitely", "0"},
                  {"DefaultLength", "1:55"},
                  {"DefaultFade", "5"},
                  {"SkipSilenceOnStartSec", "5"},
                  {"DetectSilenceSec", "5"},
                  {"Volume", "1.000000"},
                  {"VolumeType", "3"},
                  {"PeakType", "1"},
                  {"SampleRate", "44100"},
                  {"TitleFormat", "%game%[ - [%disc%.]%track%] - %title%"},
                  {"Interpolation", "1"},
                  {"Mutes", "00"}});
}

TEST_F(Dialogs, MalformedTimesKeepTheDialogOpen) {
    WithSettingsDialog([&](const Window& dialog) {
        // In turn: seconds above 59, seconds of one digit, nothing at all, two decimal points, and
        // more than three parts.
        for (const char* text : {"1:60", "1:5", "", "1.5.3", "1:02:03:04"}) {
            dialog.After("Default play length (m:s)").SetText(text);
            dialog.Child("OK").ClickWithoutWaiting();
            const Window complaint = Window::WaitFor("Validation conflict");
            // Child throws if there is no such text, so not throwing is the check.
            EXPECT_NO_THROW(complaint.Child("Invalid format.")) << text;
            complaint.Child("OK").ClickWithoutWaiting();
            // The old box must be gone, or the next round could find it instead of its own.
            complaint.WaitUntilClosed();
        }
    });
    // None of the refused texts was stored.
    EXPECT_EQ(Setting("DefaultLength"), "");
}

// Confirming without touching anything replaces values that the lists do not offer: 12345 becomes
// 8000, and 9 becomes 1, which is also the default.
TEST_F(Dialogs, StoredValuesWithoutARowGetOne) {
    Configure({{"SampleRate", "12345"}, {"Interpolation", "9"}});
    WithSettingsDialog(Confirm);
    ExpectStored({{"SampleRate", "8000"}, {"Interpolation", "1"}});
}

TEST_F(Dialogs, InfoAndAboutAreMessageBoxes) {
    const auto file = RampFile("title=é\ncomment=a\ncomment=b\n", L"曲.loop");
    // The second comment line continues the first, so its key is not shown again. Finding the
    // whole text as one child is the check.
    WithModalWindow([&] { EXPECT_EQ(plugin->InfoBox(file.c_str(), host.Window()), 0); }, "曲.loop",
                    [](const Window& box) { box.Child("title=é\ncomment=a\nb"); });
    WithModalWindow([&] { plugin->About(host.Window()); }, "Loop v1.0",
                    [](const Window& box) { box.Child("Loop v1.0\n\nPlays loops."); });
}

class ProfileFolder : public LoopPluginTest, public testing::WithParamInterface<Profile> {
protected:
    // The host's answer is set here, before the test body makes the plug-in read any settings.
    ProfileFolder() : LoopPluginTest(GetParam().iniFile) { host.answersWideIniPath = GetParam().wideAnswer; }
};

TEST_P(ProfileFolder, HoldsTheSettingsThatThePluginUsesAndSaves) {
    ASSERT_TRUE(ShowsTheFault(GetParam()));
    Configure({{"DefaultLength", "7"}, {"Volume", "0.5"}});
    // The file has no length tag, so the 7 seconds can only come from the configured default;
    // fade=0 adds nothing to them.
    EXPECT_EQ(plugin.GetFileInfo(RampFile("fade=0")).lengthMs, 7'000);
    WithSettingsDialog([&](const Window& dialog) {
        EXPECT_EQ(dialog.After("Volume").Text(), "0.5");
        dialog.After("Default play length (m:s)").SetText("1:05.5");
        Confirm(dialog);
    });
    EXPECT_EQ(Setting("DefaultLength"), "1:05.5");
    // Configured as 0.5 and now in the long form, so the plug-in itself wrote to this same file.
    EXPECT_EQ(Setting("Volume"), "0.500000");
}

INSTANTIATE_TEST_SUITE_P(Answers, ProfileFolder, testing::ValuesIn(profiles), ProfileName);

} // namespace
} // namespace kazo::test
