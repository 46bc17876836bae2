#include "plugin/loop_plugin_test.h"

namespace kazo::test {
namespace {

using Playback = LoopPluginTest;
using Calls = std::vector<std::string>;

// The extension list holds NULs inside, so it is compared by size, final terminator included; a C
// string comparison would end after the first entry.
TEST_F(Playback, TheRecordDescribesThePlugin) {
    EXPECT_EQ(plugin->version, 0x0F000100);
    EXPECT_STREQ(plugin->description, "Loop v1.0");
    constexpr char extensions[] = "loop;miniloop\0Loops\0";
    EXPECT_EQ(std::string(plugin->FileExtensions, sizeof extensions), std::string(extensions, sizeof extensions));
    EXPECT_EQ(plugin->is_seekable, 1);
    EXPECT_EQ(plugin->UsesOutputPlug, 9);
    EXPECT_EQ(plugin->IsOurFile(L"a.loop"), 0);
}

TEST_F(Playback, ATrackHasItsLengthFadeAndVolume) {
    Configure({{"Volume", "0.25"}});
    const Sound sound = PlayToEnd(RampFile("length=1\nfade=0.5\nvolume=2\n"));
    const Sound source = Ramp(0, rate * 3 / 2);
    ASSERT_EQ(sound.size(), source.size());
    for (std::size_t i = 0; i < sound.size(); ++i) {
        // `i / 2` is the frame, by integer division. The track has 12000 frames and the last 4000
        // fade: frame 8000 still has factor 1, frame 10000 has 0.5. The constant 0.5 below is
        // Volume 0.25 times the tag's 2.
        const double fade = std::min(1.0, (rate * 1.5 - i / 2) / (rate * 0.5));
        ASSERT_NEAR(sound[i], source[i] * 0.5 * fade, 1.5) << i;
    }
    // The whole list is compared, so an extra call or another order fails too. The 256 is the bit
    // rate in kbit/s: 8000 frames of 2 samples of 16 bits.
    EXPECT_EQ(Output()->calls, (Calls{"Open(8000, 2, 16, -1, -1)", "SetInfo(256, 8, 2, 1)", "SAVSAInit(500, 8000)",
                                      "VSASetInfo(8000, 2)", "SetVolume(-666)", "Close()", "SAVSADeInit()"}));
}

TEST_F(Playback, PauseVolumeAndPanGoToTheOutput) {
    Start(RampFile("game=G\ntitle=T\nlength=10\n"), 576 * 10);
    Output()->calls.clear();
    plugin->Pause();
    EXPECT_EQ(plugin->IsPaused(), 1);
    plugin->UnPause();
    EXPECT_EQ(plugin->IsPaused(), 0);
    plugin->SetVolume(200);
    plugin->SetPan(-30);
    EXPECT_EQ(Output()->calls, (Calls{"Pause(1)", "Pause(0)", "SetVolume(200)", "SetPan(-30)"}));
    // The 5760 frames delivered at 8000 Hz are 720 ms. The length has 5 s more than the tag's 10,
    // although the file names no fade.
    EXPECT_EQ(plugin->GetOutputTime(), 720);
    EXPECT_EQ(plugin->GetLength(), 15'000);
    EXPECT_EQ(plugin.GetFileInfo().title, "G - T");
}

TEST_F(Playback, SeeksGoBothWaysToWholeSeconds) {
    Start(RampFile("length=2:00\n"), 576);
    // 65,999 ms is cut down to 65 s, not rounded. Frame 520000 lies 827 into the ramp's period, so
    // the left channel begins at 9270.
    EXPECT_EQ(SeekTo(65'999, 576), Ramp(65 * rate, 576));
    EXPECT_EQ(Output()->visualisedAtMs, 65'000);
    EXPECT_EQ(SeekTo(2'000, 1000), Ramp(2 * rate, 1000));
}

TEST_F(Playback, ASeekLandsWherePlaybackWasAndSkipsNoSilenceThere) {
    // Before anything is played, then back into the quiet half second, and back again.
    Start(QuietFile(), 0);
    EXPECT_EQ(SeekTo(1'000, rate), Quiet(rate, rate));
    // 2,400 ms lands on 2 s, where the quiet half second begins. Were silence skipped there as at
    // the start, the sound would come 4000 frames early.
    for (const int ms : {2'400, 1'000})
        EXPECT_EQ(SeekTo(ms, rate), Quiet(ms / 1000 * rate, rate)) << ms;
    EXPECT_EQ(SeekTo(0, 4 * rate), Quiet(0, 4 * rate));
}

// All 16000 frames are out, but the output has not played them yet, so the track must not count as
// ended. It ends once `draining` is cleared.
TEST_F(Playback, ASeekWhileDrainingPlaysOn) {
    Output()->draining = true;
    Output()->frameLimit = 0;
    ASSERT_EQ(plugin->Play(RampFile("length=2\nfade=0\n").c_str()), 0);
    Continue(2 * rate);
    EXPECT_EQ(SeekTo(1'000, rate), Ramp(rate, rate));
    EXPECT_EQ(host.tracksEnded, 0);
    Output()->draining = false;
    EXPECT_TRUE(WaitUntil([&] { return host.tracksEnded == 1; }));
}

TEST_F(Playback, StopInterruptsASeek) {
    Configure({{"SampleRate", "192000"}});
    Start(RampFile("length=500:00:00\n"), 576);
    // The target still fits an int and lies within the 1.8 billion ms of the track. At 192 frames
    // per ms the seek has over 300 billion frames to pass, so Stop meets it on the way.
    plugin->SetOutputTime(1'700'000'000);
    ASSERT_TRUE(WaitUntil([] { return Output()->flushCount > 0; })) << "A long seek reports its progress.";
    plugin->Stop();
    EXPECT_LT(Output()->flushedToMs, 1'700'000'000);
    EXPECT_FALSE(WaitUntil([&] { return host.tracksEnded > 0; }, std::chrono::milliseconds(50)));
}

TEST_F(Playback, TheDspGetsRoomToDoubleTheSound) {
    Output()->dspActive = true;
    // One block of 576 frames leaves the DSP as 1152, which leaves room for 576. The next block
    // could need 1152 again, so the plug-in has to wait, and the last sample heard is that of
    // source frame 575.
    Output()->frameLimit = 576 * 3;
    ASSERT_EQ(plugin->Play(RampFile("").c_str()), 0);
    ASSERT_TRUE(WaitUntil([] { return Output()->Frames() > 0; }));
    EXPECT_FALSE(WaitUntil([] { return Output()->Frames() != 576 * 2; }, std::chrono::milliseconds(100)));
    EXPECT_EQ(Output()->samples.back(), Ramp(575, 1).back());
}

TEST_F(Playback, AFailureOnTheDecodeThreadEndsTheTrack) {
    // Frame 1200 falls into the third block, frames 1152 to 1727. That block is lost whole, and
    // the two before it are heard.
    EXPECT_EQ(PlayToEnd(RampFile("_fail_at=1200\n")), Ramp(0, 576 * 2));

    const auto library = RampFile("", "library.loop");
    Start(RampFile("_lib=library.loop\n"), 576);
    std::filesystem::remove(library);
    // Going back to the start needs the library again, which is gone by now. SeekTo would not do
    // here, since it throws when no sound follows.
    plugin->SetOutputTime(0);
    EXPECT_TRUE(WaitUntil([&] { return host.tracksEnded == 2; }));
}

TEST_F(Playback, AFailedPlayLeavesNothingBehind) {
    const std::filesystem::path refused[] = {folder.Path() / "missing.loop", folder.Write("short.loop", Bytes(3)),
                                             RampFile("_lib=missing\n", "a.loop"), RampFile("volume=loud\n", "b.loop")};
    for (const auto& file : refused)
        EXPECT_EQ(plugin->Play(file.c_str()), 1) << file;
    Output()->refusesOpen = true;
    EXPECT_EQ(plugin->Play(RampFile("").c_str()), 1);
    plugin->Stop();
    // The refused files never got as far as the output: the single Open is that of the last Play,
    // and Stop adds no Close for an output that did not open.
    EXPECT_EQ(Output()->calls, Calls{"Open(8000, 2, 16, -1, -1)"});
    EXPECT_EQ(plugin->GetLength(), -1000);
    EXPECT_EQ(plugin->InfoBox(nullptr, host.Window()), 1);
    for (const auto& file : {std::filesystem::path(), refused[0]}) {
        EXPECT_EQ(plugin.GetFileInfo(file).title, "");
        EXPECT_EQ(plugin.GetFileInfo(file).lengthMs, -1000);
    }

    Output()->refusesOpen = false;
    EXPECT_EQ(Start(RampFile(""), 576), Ramp(0, 576));
    plugin.Quit();
    EXPECT_FALSE(Output()->open);
}

TEST_F(Playback, LibraryNamesAreInTheCodePageOrInUtf8) {
    // Byte 80 is the euro sign only in Windows-1252, so the first name depends on this code page.
    // The second is the same sign in UTF-8. The mini file has no sound of its own, so hearing the
    // ramp proves that the library was found.
    ASSERT_EQ(GetACP(), 1252u);
    RampFile("", L"€.loop");
    for (const char* name : {"\x80.loop", "€.loop"}) {
        const std::string tags = std::string("length=1\nfade=0\n_lib=") + name;
        EXPECT_EQ(PlayToEnd(folder.Write("mini.loop", fixtures::LoopFile({}, tags))), Ramp(0, rate));
    }
}

TEST_F(Playback, TitlesFitTheHostsBuffer) {
    Configure({{"TitleFormat", std::string(1000, '-') + "%title%"}});
    // 1000 dashes and 1047 letters make 2047 characters, which with the terminator fill 2048.
    EXPECT_EQ(plugin.GetFileInfo(RampFile("title=" + std::string(3000, 'x'))).title,
              std::string(1000, '-') + std::string(1047, 'x'));
    Configure({{"TitleFormat", ""}});
    EXPECT_EQ(plugin.GetFileInfo(RampFile("title=T")).title, "");
}

TEST_F(Playback, AnOldHostKeepsItsSettingsBesideItself) {
    const auto oldFile = std::filesystem::path(KAZO_LOOP_PLUGIN).replace_filename("plugins.ini");
    host::Host(oldFile).SetSetting("Loop", "DefaultLength", "7");
    // The version has to change before Init, which then takes the settings from the file beside
    // the DLL. That file is outside the test's own folder, so it is removed by hand.
    host.version = 0x28FF;
    plugin.Init();
    EXPECT_EQ(plugin.GetFileInfo(RampFile("fade=0")).lengthMs, 7'000);
    std::filesystem::remove(oldFile);
}

} // namespace
} // namespace kazo::test
