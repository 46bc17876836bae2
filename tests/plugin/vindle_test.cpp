// in_vindle through its DLL: sound, settings page and Sound View.

#include "plugin/plugin_test.h"

#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/ncsf/sdat_builder.h"
#include "fixtures/ncsf/sequence_builder.h"

#include <algorithm>

namespace kazo::test {
namespace {

using namespace fixtures;
using Texts = std::vector<std::string>;

const std::string viewTitle = "Sound View";

class VindleTest : public PluginTest {
protected:
    static constexpr int rate = 8000;
    // Counted from 0, as in the Sound View's boxes. The settings dialog counts from 1 and calls
    // this channel SPU 9.
    static constexpr int squareChannel = 8;

    VindleTest() : PluginTest(KAZO_DIST "/in_vindle.dll") {}

    // An endless A on the first square channel.
    std::filesystem::path Tone() const {
        const Sdat sdat = {.sequences = {Sequence().Note(69, 0).Do(ncsf::Command::End)}, .instruments = {squareRegion}};
        return folder.Write("tone.ncsf", NcsfFile(sdat.Build(), 0, "length=1:00\n"));
    }

    // Two endless square voices: an A on the left, on the first square channel, and the A below it on the right.
    std::filesystem::path Duet() const {
        using enum ncsf::Command;
        // Pan 0 is far left and 127 far right, so each voice can be measured alone in its channel.
        // Key 57 is twelve semitones below 69, which halves 440 Hz to 220 Hz.
        const Sequence sequence =
            Sequence().OpenTrack("low").Set(Pan, 0).Note(69, 0).Do(End).Label("low").Set(Pan, 127).Note(57, 0).Do(End);
        return folder.Write("duet.ncsf",
                            NcsfFile(Sdat{.sequences = {sequence}, .instruments = {squareRegion}}.Build()));
    }

    std::filesystem::path Demo() const { return folder.Write("demo.ncsf", NcsfDemoTune()); }

    // Has to come before the track starts, since Configure initialises the plug-in anew. Without
    // the key no view opens.
    void UseSoundView() { Configure({{"SampleRate", std::to_string(rate)}, {"UseSoundViewDialog", "1"}}); }

    // Also a hidden one counts.
    static bool ViewExists() { return FindWindowA(nullptr, viewTitle.c_str()) != nullptr; }

    static bool Shows(const Window& view, const std::string& text) {
        // The children are read afresh on each try, since the texts change while the track plays
        // and the view may still be filling.
        return WaitUntil([&] {
            return std::ranges::any_of(view.Children(), [&](const Window& child) { return child.Text() == text; });
        });
    }

    // The boxes' control IDs start at 3: channel 0 has ID 3 and channel 8 has ID 11.
    static Window MuteBox(const Window& view, int channel) { return Window(GetDlgItem(view.handle, channel + 3)); }
};

TEST_F(VindleTest, PlaysSeeksBackAndIsNotDisturbedByAnExtendedRead) {
    EXPECT_STREQ(plugin->description, "ZOVI Zevavur v1.11.1");
    EXPECT_NEAR(Frequency(Left(Start(Tone(), 44100)), 44100), 440.1, 0.05);
    plugin->Stop();

    Configure({{"SampleRate", std::to_string(rate)}});
    // A whole number of blocks, so that the output stops exactly where part(0) ends and Continue
    // returns part(frames), with no frames lost between them.
    constexpr int frames = 30 * hostBlockFrames;
    const Sound whole = Transcode(Demo());
    const auto part = [&](int first) { return Sound(&whole[2 * first], &whole[2 * (first + frames)]); };
    EXPECT_GT(Peak(whole), 10000);
    // A peak below the largest sample value shows that the tune does not clip.
    EXPECT_LT(Peak(whole), 32767);

    EXPECT_TRUE(Start(Demo(), frames) == part(0));
    // The track waits at the full output during this second read. Its next frames must still
    // follow on, which they would not if the two shared a player's state.
    EXPECT_TRUE(Transcode(Demo()) == whole);
    EXPECT_TRUE(Continue(frames) == part(frames));
    EXPECT_TRUE(SeekTo(1000, frames) == part(rate));
    EXPECT_FALSE(ViewExists());
}

TEST_F(VindleTest, TheSettingsDialogIsModalOverTheHostAndStoresTheFormatsKeys) {
    WithSettingsDialog([&](const Window& dialog) {
        EXPECT_EQ(GetWindow(dialog.handle, GW_OWNER), host.Window());
        // The work runs on a thread of its own and may be here before the host's window is
        // disabled, hence the wait.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(host.Window()); }));
        dialog.Screenshot("vindle-general");
        dialog.Child("Use Sound View Window").Click();
        dialog.ShowPage(1);
        dialog.Screenshot("vindle-output");
        EXPECT_EQ(dialog.After("Interpolation").Selection(), Texts{"16-point Sinc (Nuttall 3-term Window)"});
        dialog.After("Interpolation").Select("6-point, 5th-order Legrange");
        dialog.After("Mute").Select("SPU 16");
        Confirm(dialog);
    });
    EXPECT_TRUE(IsWindowEnabled(host.Window()));
    EXPECT_EQ(Setting("UseSoundViewDialog"), "1");
    EXPECT_EQ(Setting("Interpolation"), "3");
    EXPECT_EQ(Setting("Mutes"), "1000000000000000");

    // A second dialog shows that the stored key is read back, and that the reset, too, reaches the
    // file once it is confirmed.
    WithSettingsDialog([&](const Window& dialog) {
        EXPECT_TRUE(dialog.Child("Use Sound View Window").Checked());
        dialog.Child("Reset Defaults").Click();
        Confirm(dialog);
    });
    EXPECT_EQ(Setting("UseSoundViewDialog"), "0");
}

TEST_F(VindleTest, TheSoundViewShowsLiveVoices) {
    UseSoundView();
    Start(Demo(), 2000);
    const Window view = Window::WaitFor(viewTitle);
    EXPECT_TRUE(Shows(view, "3 (25% Square)"));
    // The first 2000 frames do not reach all kinds of voice; the later ones and a released note
    // come within these blocks.
    Continue(20 * hostBlockFrames);
    for (const char* text : {"0 (PCM8)", "1 (PCM16)", "2 (IMA-ADPCM)", "3 (Noise)", "RELEASE"})
        EXPECT_TRUE(Shows(view, text)) << text;
    view.Screenshot("sound-view");

    // Closed by the user, it stays away until the next load.
    PostMessageW(view.handle, WM_CLOSE, 0, 0);
    view.WaitUntilClosed();
    // Seeking back to the start loads the tune again, which brings the view back.
    SeekTo(0, 1);
    Window::WaitFor(viewTitle);
    plugin->Stop();
    // Asked without waiting: the view has to be gone by the time Stop returns.
    EXPECT_FALSE(ViewExists());
}

TEST_F(VindleTest, MutesGoBetweenTheSoundViewThePlayerTheDialogAndTheFile) {
    UseSoundView();
    Start(Tone(), 1000);
    const Window view = Window::WaitFor(viewTitle);
    EXPECT_TRUE(Shows(view, "128"));
    view.Child("Vol. Mode").Click();
    EXPECT_TRUE(Shows(view, "127/1"));

    MuteBox(view, squareChannel).Click();
    // The track waits while the box is clicked, so not one of the new frames may still carry the
    // tone.
    EXPECT_EQ(Peak(Continue(1000)), 0);
    EXPECT_EQ(Setting("Mutes"), "0000000100000000");

    WithSettingsDialog([&](const Window& dialog) {
        EXPECT_EQ(dialog.After("Mute").Selection(), Texts{"SPU 9"});
        // The dialog is modal over the host's window only; the view stays usable beside it.
        EXPECT_TRUE(IsWindowEnabled(view.handle));
        dialog.After("Mute").Select("SPU 1");
        Confirm(dialog);
    });
    // A mute confirmed in the dialog shows in the open view at once; SPU 1 is channel 0 there.
    EXPECT_TRUE(MuteBox(view, 0).Checked());

    view.Child("Unmute All").Click();
    // Unmuting has to reach three places: the running player, the file and the boxes of the view.
    EXPECT_GT(Peak(Continue(1000)), 16000);
    EXPECT_EQ(Setting("Mutes"), "0000000000000000");
    EXPECT_FALSE(MuteBox(view, squareChannel).Checked());
}

// The view is playback's: a transcoder's player, loaded while the track plays, neither takes it over nor closes it.
TEST_F(VindleTest, AnExtendedReadLeavesTheSoundViewToPlayback) {
    UseSoundView();
    const Sound both = Start(Duet(), 2000);
    EXPECT_NEAR(Frequency(Left(both), rate), 440, 1);
    EXPECT_NEAR(Frequency(Right(both), rate), 220, 1);
    const Window played = Window::WaitFor(viewTitle);

    // The read is opened while the track waits, and is kept open until the mutes below have been
    // tried, so both players are loaded at the same time.
    void* const read = plugin.readOpenW(Demo().c_str(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(read);
    s16 piece[4 * hostBlockFrames * 2];
    const auto drive = [&] { return plugin.readData(read, reinterpret_cast<char*>(piece), sizeof piece, nullptr); };
    EXPECT_GT(drive(), 0u);
    // The settings dialog runs on the view's thread, after whatever the read's load asked of the view.
    WithSettingsDialog([](const Window&) {});
    const Window view = Window::WaitFor(viewTitle);
    // The same handle proves that the window was neither closed nor replaced by the read's load.
    EXPECT_EQ(view.handle, played.handle);

    MuteBox(view, squareChannel).Click();
    const Sound muted = Continue(2000);
    EXPECT_EQ(Peak(Left(muted)), 0);
    // Only the left voice is muted. The right one, on a channel of its own, plays on at its pitch.
    EXPECT_NEAR(Frequency(Right(muted), rate), 220, 1);
    EXPECT_EQ(Setting("Mutes"), "0000000100000000");
    EXPECT_GT(drive(), 0u);
    plugin.readClose(read);

    ASSERT_TRUE(IsWindowVisible(view.handle));
    EXPECT_EQ(Window::Titled(viewTitle).size(), 1u);
    // Each click toggles the box. With the read closed, the view must still act on the playing
    // track: the tone comes back, then goes again.
    MuteBox(view, squareChannel).Click();
    EXPECT_NEAR(Frequency(Left(Continue(2000)), rate), 440, 1);
    MuteBox(view, squareChannel).Click();
    EXPECT_EQ(Peak(Left(Continue(2000))), 0);
    EXPECT_TRUE(MuteBox(view, squareChannel).Checked());
    view.Screenshot("sound-view-beside-a-read");
    plugin->Stop();
    EXPECT_FALSE(ViewExists());
}

// Nothing waits for the view here, so each step meets it opening, open or closing.
TEST_F(VindleTest, TheSoundViewOutlastsFiftyRoundsOfEverythingAtOnce) {
    UseSoundView();
    const auto tone = Tone();
    // The remainders by 2, 3, 5 and 7 mix the steps differently from round to round. Round 0
    // closes the view, seeks and confirms the dialog; round 1 seeks from within the dialog and
    // leaves it to be cancelled.
    for (int round = 0; round < 50; ++round) {
        Start(tone, 1);
        if (round % 5 == 0)
            PostMessageW(Window::WaitFor(viewTitle).handle, WM_CLOSE, 0, 0);
        if (round % 2 == 0)
            plugin->SetOutputTime(0);
        // Rounds 6, 13 and so on open no dialog, so Stop comes straight after the steps above, in
        // round 6 right behind a seek that nobody waited for.
        if (round % 7 != 6) {
            WithSettingsDialog([&](const Window& dialog) {
                if (round % 2 != 0)
                    SeekTo(0, 1);
                if (round % 3 == 0)
                    Confirm(dialog);
            });
        }
        plugin->Stop();
        // Checked after each Stop without waiting, so that a view left over or a host left
        // disabled is caught in the round that caused it.
        ASSERT_FALSE(ViewExists()) << round;
        ASSERT_TRUE(IsWindowEnabled(host.Window())) << round;
    }
}

// Each plug-in has a copy of wxWidgets of its own, and the player loads them all into one process.
TEST_F(VindleTest, SharesTheProcessWithAnotherPlugin) {
    host::Plugin other(host, KAZO_LOOP_PLUGIN);
    other.Init();
    UseSoundView();
    Start(Tone(), 1);
    Window::WaitFor(viewTitle);

    WithModalWindow([&] { other->Config(host.Window()); }, other->description, Confirm);
    WithSettingsDialog(Confirm);
    // The other plug-in leaves while this one has a track and a view open. The dialog is then
    // opened once more, since this plug-in's windows must not depend on the other's.
    other.Quit();
    WithSettingsDialog(Confirm);
    // Only this plug-in was configured to 8000 Hz, so the two rates show that each dialog stored
    // its settings under its own name.
    EXPECT_EQ(host.GetSetting(other.Name(), "SampleRate"), "44100");
    EXPECT_EQ(Setting("SampleRate"), std::to_string(rate));

    EXPECT_EQ(Window::Titled(viewTitle).size(), 1u);
    plugin->Stop();
    EXPECT_FALSE(ViewExists());
    EXPECT_TRUE(IsWindowEnabled(host.Window()));
}

// As when a playlist moves on, or the player is closed, behind the dialog.
TEST_F(VindleTest, TheHostMayStopPlayAndQuitFromInsideTheSettingsDialog) {
    UseSoundView();
    const auto tone = Tone();
    Start(tone, 1);

    // Static because the timer's callback is a plain function pointer, whose lambda can capture
    // nothing. The function set here refers to locals of this test, so it may run only before the
    // test returns.
    static std::function<void()> onHostThread;
    onHostThread = [&] {
        plugin->Stop();
        EXPECT_FALSE(ViewExists());
        Start(tone, 1);
        Window::WaitFor(viewTitle);
        // Quits with a track playing and the dialog still open, so the plug-in has to close both
        // the view and the dialog itself.
        plugin.Quit();
    };
    WithSettingsDialog([&](const Window& dialog) {
        SetTimer(host.Window(), 1, 0, [](HWND window, UINT, UINT_PTR timer, DWORD) WINAPI {
            // A timer repeats until it is killed. Killed first, it cannot start the work a second
            // time.
            KillTimer(window, timer);
            onHostThread();
        });
        // Nothing is clicked here: the dialog must close through Quit alone. Waiting for it also
        // keeps the work from returning, and so from cancelling the dialog, before the timer has
        // fired.
        dialog.WaitUntilClosed();
    });
    EXPECT_FALSE(ViewExists());
    // A dialog that is torn down from inside its own modal loop must still enable the host's
    // window again.
    EXPECT_TRUE(IsWindowEnabled(host.Window()));
}

} // namespace
} // namespace kazo::test
