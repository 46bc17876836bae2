// The stand-in for the player's main window: it answers the requests for the version and the INI file, and counts the
// tracks that have ended. It belongs to the thread that creates it.
//
// Like the player, it gives the INI file's path in UTF-16, and in the ANSI code page to the older request. The
// folder of that file is made if it is missing.
#pragma once

#include "in_kazo_framework/host/winamp.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace kazo::host {

class Host {
public:
    explicit Host(const std::filesystem::path& iniFile);
    ~Host();

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HWND Window() const { return window; }

    void SetSetting(const std::string& section, const std::string& key, const std::string& value) const;
    // Empty if there is none.
    std::string GetSetting(const std::string& section, const std::string& key) const;

    LRESULT version = 0x5066;
    // Off, it answers the UTF-16 request as a player that does not know it.
    bool answersWideIniPath = true;
    int tracksEnded = 0;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const std::wstring iniPath;
    const std::string ansiIniPath;
    const HWND window;
};

// Dispatches the calling thread's messages until `done`. False if that takes longer than `patience`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = std::chrono::minutes(2));

} // namespace kazo::host
