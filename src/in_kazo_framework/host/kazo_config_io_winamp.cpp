/*
 * Finds the host's INI file once, at construction, and then reads and writes one section of it
 * through the Windows profile functions. The host window is asked for the path first, in UTF-16
 * and then in the code page; failing both, `plugins.ini` beside the executable is used. Keys and
 * values are UTF-8 outside this class and converted on each call.
 */
#include "in_kazo_framework/host/kazo_config_io_winamp.h"

#include "in_kazo_framework/host/winamp.h"
#include "in_kazo_framework/platform/wide_text.h"

#include <filesystem>

namespace kazo {
namespace {

// For the calls that fill a buffer, and say that the text was cut only by using all of it.
template <typename Fill>
std::wstring ReadWhole(Fill fill) {
    for (std::wstring text(MAX_PATH, L'\0');; text.resize(text.size() * 2)) {
        const DWORD length = fill(text.data(), text.size());
        // Windows reports a cut text as either the buffer size or one less, depending on the
        // function. With 260 characters, 259 and 260 both lead to a retry with 520, while 258 is
        // accepted. An exact fit costs one needless retry.
        if (length + 1 < text.size())
            return text.substr(0, length);
    }
}

std::wstring FindIniFile(HWND hostWindow) {
    if (SendMessageW(hostWindow, WM_USER, 0, hostRequestVersion) >= firstVersionWithIniPath) {
        // A player that does not know the UTF-16 request answers 1. The older answer cannot name every folder.
        const LRESULT widePath = SendMessageW(hostWindow, WM_USER, 0, hostRequestWideIniPath);
        if (widePath != 0 && widePath != hostUnknownRequest)
            return reinterpret_cast<const wchar_t*>(widePath);
        if (const LRESULT path = SendMessageW(hostWindow, WM_USER, 0, hostRequestIniPath))
            return CodePageToWString(reinterpret_cast<const char*>(path));
    }

    const std::filesystem::path executable =
        ReadWhole([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
    // `GetModuleFileNameW` returns 0 on failure, which arrives here as an empty path.
    if (executable.empty())
        throw std::runtime_error("Unable to get path to plugin.");
    return executable.parent_path() / L"plugins.ini";
}

} // namespace

KazoConfigIO_Winamp::KazoConfigIO_Winamp(HWND hostWindow, std::string_view sectionName)
    : iniPath(FindIniFile(hostWindow)), section(Utf8ToWString(std::string(sectionName))) {}

void KazoConfigIO_Winamp::SetValue(const std::string& key, const std::string& value) {
    WritePrivateProfileStringW(section.c_str(), Utf8ToWString(key).c_str(), Utf8ToWString(value).c_str(),
                               iniPath.c_str());
}

std::string KazoConfigIO_Winamp::GetValue(const std::string& key, const std::string& defaultValue) const {
    return WStringToUtf8(ReadWhole([&](wchar_t* buffer, DWORD size) {
        return GetPrivateProfileStringW(section.c_str(), Utf8ToWString(key).c_str(),
                                        Utf8ToWString(defaultValue).c_str(), buffer, size, iniPath.c_str());
    }));
}

} // namespace kazo
