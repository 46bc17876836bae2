/*
 * Exercises the functions a host calls beyond plain playback: reading and editing tags by key, and
 * decoding a file through a read handle. Tag edits collect for one file at a time until writeInfo
 * saves them. A read handle goes from open through seeks and reads to close, and holds the engine
 * meanwhile, so playback and reading shut each other out. Expected sound comes from a ramp, in
 * which every frame tells its position.
 */
#include "plugin/loop_plugin_test.h"

#include "in_kazo_framework/platform/wide_text.h"

#include <optional>

namespace kazo::test {
namespace {

class Tags : public LoopPluginTest {
protected:
    // Returns nothing if the plug-in declines the key, which differs from answering with an empty
    // text. The buffer is filled with question marks, so a missing terminator would show in the
    // result.
    std::optional<std::wstring> Get(const std::filesystem::path& file, const char* key) const {
        std::wstring answer(100, L'?');
        if (!plugin.getInfoW(file.c_str(), key, answer.data(), answer.size()))
            return std::nullopt;
        return answer.c_str();
    }
};

TEST_F(Tags, AreAnsweredByKey) {
    // A length of 1:00 is answered as 65000 ms because the default fade of 5 seconds is added.
    // Album falls back to the game tag, and keys match in any case.
    const auto file = RampFile("Game=Foo\nlength=1:00\nfamily=no\ntitle=é♫\n");
    const std::pair<const char*, std::optional<std::wstring>> cases[] = {
        {"TYPE", L"0"},       {"family", {}},   {"album", L"Foo"}, {"game", L"Foo"},
        {"length", L"65000"}, {"title", L"é♫"}, {"artist", {}},    {"replaygain_track_gain", L""},
    };
    for (const auto& [key, answer] : cases)
        EXPECT_EQ(Get(file, key), answer) << key;
    // A default length is not reported as if it were a tag.
    EXPECT_FALSE(Get(RampFile("", "bare.loop"), "length"));
    EXPECT_FALSE(Get(folder.Path() / "missing.loop", "type"));
}

TEST_F(Tags, StayInsideTheBuffer) {
    const auto file = RampFile("title=abcdefghij\n", L"€.loop");
    // The number is the buffer size in characters, with room for the terminator: 4 gives abc and
    // the terminator. Zeros stand for terminators, and question marks for places that must stay
    // untouched.
    const std::tuple<const char*, int, std::string> cases[] = {{"title", 0, "?????"},
                                                               {"title", 1, "0????"},
                                                               {"title", 4, "abc0?"},
                                                               {"type", 0, "?????"},
                                                               {"type", 1, "0????"}};
    for (auto [key, size, expected] : cases) {
        std::ranges::replace(expected, '0', '\0');
        std::string narrow(5, '?');
        std::wstring wide(5, L'?');
        // The narrow call takes its path in the code page, the wide one as it is; both must cut
        // alike.
        plugin.getInfo(WStringToCodePage(file).c_str(), key, narrow.data(), size);
        plugin.getInfoW(file.c_str(), key, wide.data(), size);
        EXPECT_EQ(narrow, expected) << key << size;
        EXPECT_EQ(wide, std::wstring(expected.begin(), expected.end())) << key << size;
    }
}

TEST_F(Tags, AreEditedUnderANonAsciiPath) {
    const auto other = RampFile("title=Other\n", L"é.loop");
    const auto file = RampFile("Title=Old\nlength=1\nfade=0\ncomment=a=b", L"音楽/曲.loop");
    // With no edit pending there is nothing to write, which counts as failure.
    EXPECT_EQ(plugin.writeInfo(), 0);

    // This edit is dropped when the next call names another file, as the unchanged title below
    // shows.
    EXPECT_EQ(plugin.setInfo(WStringToCodePage(other).c_str(), "title", L"Lost"), 1);
    EXPECT_EQ(plugin.setInfoW(file.c_str(), "TITLE", L"新しい"), 1);
    // The same path with forward slashes must count as the same file, or the title edit before it
    // would be lost.
    EXPECT_EQ(plugin.setInfoW(file.generic_wstring().c_str(), "album", L"one\ntwo"), 1);
    // Such keys could not be read back from key=value lines. Refusing them must not drop the edits
    // pending for the first file, although these calls name the other one.
    for (const char* key : {"", "a=b", "a\nb"})
        EXPECT_EQ(plugin.setInfoW(other.c_str(), key, L"x"), 0);
    EXPECT_EQ(plugin.setInfoW(L"missing.loop", "title", L"x"), 0);
    EXPECT_EQ(plugin.clearInfoW(file.c_str()), 0);
    EXPECT_EQ(plugin.writeInfo(), 1);

    EXPECT_EQ(Get(other, "title"), L"Other");
    EXPECT_EQ(Get(file, "title"), L"新しい");
    // The tag keeps its spelling and place although it was set as TITLE, and a value of two lines
    // becomes two album lines.
    EXPECT_EQ(KazoFile(file).GetTagList().Serialize(),
              "Title=新しい\nlength=1\nfade=0\ncomment=a=b\nalbum=one\nalbum=two\n");
    // The sound behind the tags has survived the rewrite: one second, without a fade.
    EXPECT_EQ(PlayToEnd(file), Ramp(0, rate));
}

TEST_F(Tags, AFailedWriteLeavesTheFileWhole) {
    // A folder of its own, so that a leftover temporary file can be counted below.
    const auto file = RampFile("title=Old\n", "alone/ramp.loop");
    const Bytes before = fixtures::ReadBytes(file);
    ASSERT_EQ(plugin.setInfoW(file.c_str(), "title", L"New"), 1);

    // Sharing only reading makes Windows refuse others that want to write, replace or delete the
    // file while this handle is open.
    const HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(plugin.writeInfo(), 0);
    CloseHandle(reader);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(plugin.writeInfo(), 0);
    // Windows does not delete a read-only file, so the attribute must go before the folder is
    // cleaned up.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(fixtures::ReadBytes(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

class ExtendedRead : public LoopPluginTest {
protected:
    void* Open(const std::filesystem::path& file) const {
        return plugin.readOpenW(file.c_str(), nullptr, nullptr, nullptr, nullptr);
    }

    // The size is in bytes but the vector counts samples, so it starts with twice the room needed
    // and shrinks to what was delivered.
    Sound Read(void* handle, std::size_t size, int killFlag = 0) const {
        Sound sound(size);
        sound.resize(plugin.readData(handle, reinterpret_cast<char*>(sound.data()), size, &killFlag) / sizeof(s16));
        return sound;
    }
};

// The playback is recorded at default settings. Reading must give the same sound despite a halved
// volume setting, a volume tag and infinite play, which would otherwise never end.
TEST_F(ExtendedRead, EqualsPlaybackAtVolume1AndAlwaysEnds) {
    const Sound played = PlayToEnd(RampFile("length=1\nfade=1\n"));
    Configure({{"Volume", "0.5"}, {"PlayInfinitely", "1"}});
    EXPECT_EQ(Transcode(RampFile("length=1\nfade=1\nvolume=0.5\n")), played);
}

TEST_F(ExtendedRead, DeliversWhatFits) {
    int size = 0, bits = 0, channels = 0, sampleRate = 0;
    const std::string name = WStringToCodePage(RampFile("length=1:00\nfade=10\n", L"€.loop"));
    void* const handle = plugin.readOpen(name.c_str(), &size, &bits, &channels, &sampleRate);
    // The size is in bytes: 60 + 10 seconds at 4 bytes a frame, two channels of 16 bits.
    EXPECT_EQ(std::tuple(size, bits, channels, sampleRate), std::tuple(70 * rate * 4, 16, 2, rate));

    int position = 0;
    // Only whole frames are delivered: 1003 bytes hold 250. Beyond one block of 576 frames only
    // whole blocks count: 5000 bytes have room for 1250 frames but get 2 * 576 = 1152.
    for (const auto& [room, frames] : {std::pair{3, 0}, {4, 1}, {1003, 250}, {2304, 576}, {2305, 576}, {5000, 1152}}) {
        EXPECT_EQ(Read(handle, room), Ramp(position, frames)) << room;
        position += frames;
    }
    // A raised kill flag ends the read after the first block, though 2500 frames would fit.
    EXPECT_EQ(Read(handle, 10'000, 1), Ramp(position, 576));
    plugin.readClose(handle);
    EXPECT_EQ(Read(nullptr, 5000), Sound());
    plugin.readClose(nullptr);
}

TEST_F(ExtendedRead, ASeekBelongsToItsHandle) {
    void* handle = Open(RampFile(""));
    EXPECT_EQ(plugin.readSetTime(handle, 10'500), 1);
    EXPECT_EQ(Read(handle, 400, 1), Sound()) << "Killed, it stays pending.";
    // 10.5 seconds is frame rate * 21 / 2, and 400 bytes are 100 frames.
    EXPECT_EQ(Read(handle, 400), Ramp(rate * 21 / 2, 100));
    // Closed before any read, this seek must not reach the next handle, which starts at frame 0.
    plugin.readSetTime(handle, 5'000);
    plugin.readClose(handle);

    handle = Open(RampFile(""));
    EXPECT_EQ(Read(handle, 400), Ramp(0, 100));
    plugin.readClose(handle);
}

TEST_F(ExtendedRead, ASeekLandsWherePlaybackWasAndSkipsNoSilenceThere) {
    // Whole blocks that reach past the quiet half second.
    constexpr int frames = 13 * hostBlockFrames;
    void* const handle = Open(QuietFile());
    // Goes forward and back, and each target lies in or near silence that a skip would jump over.
    for (const int ms : {1'000, 3'000, 2'000, 500}) {
        plugin.readSetTime(handle, ms);
        // The odd byte holds no frame and must change nothing.
        EXPECT_EQ(Read(handle, frames * 4 + 1), Quiet(ms * rate / 1000, frames)) << ms;
    }
    plugin.readClose(handle);
}

TEST_F(ExtendedRead, SharesNoEngineWithPlayback) {
    const auto file = RampFile("");
    void* const handle = Open(file);
    // Play reports 1 while the handle has the engine, and a second handle is refused as well.
    EXPECT_EQ(plugin->Play(file.c_str()), 1);
    EXPECT_EQ(Open(file), nullptr);
    plugin.readClose(handle);

    Start(file, 576);
    EXPECT_EQ(Open(file), nullptr);
    EXPECT_EQ(Open(file), nullptr) << "A refused player does not give the engine away.";
    // The refused opens did not disturb playback, which goes on at its next frame.
    EXPECT_EQ(Continue(576), Ramp(576, 576));
}

} // namespace
} // namespace kazo::test
