/*
 * Implements the steps from which the plug-in tests are built: configure, start, continue, seek,
 * play to the end, transcode and work the settings dialog. Playback is steered by the output's
 * frame limit: at 0 the track stands still, and Await raises the limit just far enough for the
 * frames wanted, then copies them. Start, Continue and SeekTo differ in what they do before Await
 * and in the frame from which they count.
 */
#include "plugin/plugin_test.h"

#include "in_kazo_framework/platform/wide_text.h"

namespace kazo::test {
namespace {

// Throws instead of using ASSERT, which works only in functions that return nothing, while most
// helpers here return sound.
void Require(bool condition, const char* otherwise) {
    if (!condition)
        throw std::runtime_error(otherwise);
}

// The least room in which the plug-in, which writes whole blocks, delivers that many frames.
std::size_t RoomFor(std::size_t frames) {
    // Rounds up to whole blocks: if a block has 576 frames, 1000 frames need room for 1152, and 0
    // frames need none.
    return (frames + hostBlockFrames - 1) / hostBlockFrames * hostBlockFrames;
}

} // namespace

testing::AssertionResult ShowsTheFault(const Profile& profile) {
    const std::wstring folderName = std::filesystem::path(profile.iniFile).parent_path();
    // A name in plain ASCII has the same bytes in both encodings, so a mix-up of the two would go
    // unnoticed.
    if (WStringToCodePage(folderName) == WStringToUtf8(folderName))
        return testing::AssertionFailure() << "The code page would not show the fault.";
    return testing::AssertionSuccess();
}

PluginTest::PluginTest(const std::filesystem::path& library, const std::filesystem::path& iniFile)
    : host(folder.Path() / iniFile), plugin(host, library) {
    *Output() = {};
    ShowWindow(host.Window(), SW_SHOW);
    plugin.Init();
}

// Keys not named here keep their values in the INI file, so successive calls add up.
void PluginTest::Configure(const fixtures::Settings& settings) {
    for (const auto& [key, value] : settings)
        host.SetSetting(plugin.Name(), key, value);
    plugin.Init();
}

Sound PluginTest::Await(std::size_t first, std::size_t frames) {
    // `first` has to lie on a block boundary for the room to suffice. More frames than asked for
    // may arrive; only those asked for are returned, at two samples each.
    Output()->frameLimit = first + RoomFor(frames);
    Require(WaitUntil([&] { return Output()->Frames() >= first + frames; }), "The sound does not come.");
    const Output output;
    return {output->samples.begin() + first * 2, output->samples.begin() + (first + frames) * 2};
}

Sound PluginTest::PlayToEnd(const std::filesystem::path& file) {
    Output()->frameLimit = host::OutputState::unlimited;
    // Counting from here lets a test play several tracks in turn.
    const int endedBefore = host.tracksEnded;
    Require(plugin->Play(file.c_str()) == 0, "Play failed.");
    Require(WaitUntil([&] { return host.tracksEnded > endedBefore; }), "The track does not end.");
    plugin->Stop();
    return Output()->samples;
}

Sound PluginTest::Start(const std::filesystem::path& file, std::size_t frames) {
    Output()->frameLimit = 0;
    Require(plugin->Play(file.c_str()) == 0, "Play failed.");
    return Await(0, frames);
}

Sound PluginTest::Continue(std::size_t frames) {
    // Counts from what the output has, not from what the last call returned: after a Start of 1000
    // frames in blocks of 576, this goes on at frame 1152.
    const std::size_t first = Output()->Frames();
    return Await(first, frames);
}

Sound PluginTest::SeekTo(int positionMs, std::size_t frames) {
    Output()->frameLimit = 0;
    // Clears the mark of an earlier seek, which might have gone to the same second. A long seek
    // also flushes on its way, so the wait is for the target itself.
    Output()->flushedToMs = -1;
    plugin->SetOutputTime(positionMs);
    Require(WaitUntil([&] { return Output()->flushedToMs == positionMs / 1000 * 1000; }), "The seek does not end.");
    return Await(0, frames);
}

Sound PluginTest::Transcode(const std::filesystem::path& file) {
    int size = 0;
    void* const handle = plugin.readOpenW(file.c_str(), &size, nullptr, nullptr, nullptr);
    Require(handle, "The extended read was refused.");
    Sound sound;
    s16 piece[5000];
    while (const std::size_t bytes = plugin.readData(handle, reinterpret_cast<char*>(piece), sizeof piece, nullptr)) {
        sound.insert(sound.end(), piece, piece + bytes / sizeof(s16));
        // Ends the loop if the read delivers more than it announced; the length check below then
        // fails.
        if (std::ssize(sound) * 2 > size)
            break;
    }
    // Closed before the check, which may throw.
    plugin.readClose(handle);
    Require(std::ssize(sound) * 2 == size, "The extended read is not as long as it announced.");
    return sound;
}

void PluginTest::WithSettingsDialog(const std::function<void(const Window&)>& work) {
    WithModalWindow([&] { plugin->Config(host.Window()); }, plugin->description, work);
}

void PluginTest::Confirm(const Window& dialog) {
    dialog.Child("OK").ClickWithoutWaiting();
    dialog.WaitUntilClosed();
}

} // namespace kazo::test
