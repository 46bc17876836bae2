// A test with a stand-in host, one initialised plug-in, and a folder for its files and its INI file.
#pragma once

#include "fixtures/memory_config.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "host/output.h"
#include "host/plugin.h"
#include "plugin/window.h"

#include <gtest/gtest.h>

namespace kazo::test {

using fixtures::Sound;
using host::Output;
using host::WaitUntil;

// A profile folder named outside ASCII, as the player tells it: in UTF-16, or to a plug-in that asks the older way,
// in the ANSI code page (Windows-1252 under Wine, where ü is the single byte FC, which is not UTF-8).
struct Profile {
    bool wideAnswer;
    const wchar_t* iniFile;
};

// ♫ has no place in the ANSI code page: only the UTF-16 answer leads to that folder.
inline constexpr Profile profiles[] = {{true, L"Zoë ♫/plugins.ini"}, {false, L"Jürgen Müller/plugins.ini"}};

inline std::string ProfileName(const testing::TestParamInfo<Profile>& info) {
    return info.param.wideAnswer ? "Utf16" : "AnsiCodePage";
}

// Whether the folder's name reads otherwise in UTF-8 than in the ANSI code page, as it must for a test of the answers.
testing::AssertionResult ShowsTheFault(const Profile& profile);

// What cannot be done throws, which fails the test.
class PluginTest : public testing::Test {
protected:
    // Outside ASCII, and outside the ANSI code page.
    static constexpr const wchar_t* usualIniFile = L"réglages ♫.ini";

    // The shipped DLLs are KAZO_DIST "/in_....dll". `iniFile` is relative to the folder.
    explicit PluginTest(const std::filesystem::path& library, const std::filesystem::path& iniFile = usualIniFile);

    // Writes these keys to the INI file, and starts the plug-in again.
    void Configure(const fixtures::Settings& settings);
    std::string Setting(const std::string& key) const { return host.GetSetting(plugin.Name(), key); }

    // Plays the whole track, and stops it.
    Sound PlayToEnd(const std::filesystem::path& file);
    // Starts a track, and returns its first frames. It then waits at a full output.
    Sound Start(const std::filesystem::path& file, std::size_t frames);
    // Lets the waiting track go on, and returns frames that it had not rendered yet.
    Sound Continue(std::size_t frames);
    // Seeks the waiting track, and returns the first frames from there.
    Sound SeekTo(int positionMs, std::size_t frames);
    // The whole track, through the extended read.
    Sound Transcode(const std::filesystem::path& file);

    // Opens the settings dialog for `work`, which runs on another thread. It is cancelled unless that confirms it.
    void WithSettingsDialog(const std::function<void(const Window&)>& work);
    static void Confirm(const Window& dialog);

    const fixtures::TempFolder folder;
    host::Host host;
    host::Plugin plugin;

private:
    static Sound Await(std::size_t first, std::size_t frames);
};

} // namespace kazo::test
