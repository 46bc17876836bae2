/*
 * Creates a window that answers a plug-in's requests, keeps the settings in an INI file, and waits
 * for conditions without starving the message queue. WindowProc reaches its Host through the
 * window's user data. Requests from other threads are answered only while the owning thread
 * handles messages, as it does in WaitUntil.
 */
#include "host/host.h"

#include "in_kazo_framework/platform/wide_text.h"

namespace kazo::host {
namespace {

constexpr const wchar_t* windowClass = L"KazoStandInHost";

HWND CreateMainWindow(WNDPROC procedure) {
    WNDCLASSW description{};
    description.lpfnWndProc = procedure;
    description.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    description.lpszClassName = windowClass;
    // For a second Host this fails without harm, as the class is still registered from the first.
    RegisterClassW(&description);
    return CreateWindowW(windowClass, L"Stand-in host", WS_OVERLAPPEDWINDOW, 0, 0, 275, 116, nullptr, nullptr, nullptr,
                         nullptr);
}

} // namespace

// The path is made absolute because the INI functions look for a bare file name in the Windows
// folder.
Host::Host(const std::filesystem::path& iniFile)
    : iniPath(std::filesystem::absolute(iniFile).make_preferred()), ansiIniPath(WStringToCodePage(iniPath)),
      window(CreateMainWindow(WindowProc)) {
    std::filesystem::create_directories(std::filesystem::path(iniPath).parent_path());
    if (!window)
        throw std::runtime_error("cannot create a window");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Host::~Host() {
    DestroyWindow(window);
}

LRESULT CALLBACK Host::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null while the window is being created; the messages of that time match no request below and
    // go to DefWindowProcW.
    auto* const host = reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_USER && lParam == hostRequestVersion)
        return host->version;
    // The pointer stays valid as long as the Host, whose path strings are const.
    if (message == WM_USER && lParam == hostRequestIniPath)
        return reinterpret_cast<LRESULT>(host->ansiIniPath.c_str());
    if (message == WM_USER && lParam == hostRequestWideIniPath)
        return host->answersWideIniPath ? reinterpret_cast<LRESULT>(host->iniPath.c_str()) : hostUnknownRequest;
    if (message == endOfTrackMessage)
        return ++host->tracksEnded;
    return DefWindowProcW(window, message, wParam, lParam);
}

void Host::SetSetting(const std::string& section, const std::string& key, const std::string& value) const {
    if (!WritePrivateProfileStringW(Utf8ToWString(section).c_str(), Utf8ToWString(key).c_str(),
                                    Utf8ToWString(value).c_str(), iniPath.c_str()))
        throw std::runtime_error("cannot write " + WStringToUtf8(iniPath));
}

std::string Host::GetSetting(const std::string& section, const std::string& key) const {
    std::wstring value(4096, L'\0');
    GetPrivateProfileStringW(Utf8ToWString(section).c_str(), Utf8ToWString(key).c_str(), L"", value.data(),
                             value.size(), iniPath.c_str());
    return WStringToUtf8(value);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    constexpr DWORD pollMs = 5;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageW(&message);
        // Tested before the deadline, so even with no patience it is called once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // A message ends the wait early. The short timeout is for conditions that another thread
        // fulfils without sending one.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, pollMs, QS_ALLINPUT);
    }
}

} // namespace kazo::host
