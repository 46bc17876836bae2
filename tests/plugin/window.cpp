/*
 * Finds windows and controls of the running process and works them with window messages. The
 * lookups return Window values, which only wrap a handle and own nothing. Reading and changing a
 * control goes through Send, which returns only when the window's thread has answered, so that
 * thread must be handling messages. WithModalWindow arranges for this: the calling thread shows
 * the window while a second thread does the work.
 */
#include "plugin/window.h"

#include "fixtures/temp_folder.h"
#include "host/host.h"
#include "in_kazo_framework/platform/wide_text.h"
#include "in_kazo_framework/tag_list.h"

#include <algorithm>
#include <future>

#include <commctrl.h>

namespace kazo::test {
namespace {

BOOL CALLBACK Collect(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<Window>*>(list)->emplace_back(window);
    return TRUE;
}

} // namespace

std::vector<Window> Window::Titled(const std::string& title) {
    std::vector<Window> windows;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    std::erase_if(windows, [&](const Window& window) {
        DWORD process = 0;
        GetWindowThreadProcessId(window.handle, &process);
        // This form of the title does not wait for the window's thread, which may be busy.
        std::wstring text(MAX_PATH, L'\0');
        // The buffer keeps its full length, so the comparison below needs WStringToUtf8 to stop at
        // the first null.
        InternalGetWindowText(window.handle, text.data(), std::ssize(text));
        return process != GetCurrentProcessId() || !IsWindowVisible(window.handle) || WStringToUtf8(text) != title;
    });
    return windows;
}

Window Window::WaitFor(const std::string& title) {
    std::vector<Window> found;
    if (!host::WaitUntil([&] { return !(found = Titled(title)).empty(); }))
        throw std::runtime_error("No window \"" + title + "\" appeared.");
    return found.front();
}

void Window::WaitUntilClosed() const {
    // IsWindowVisible is false for a destroyed window and for a hidden one, so hiding counts as
    // closing here.
    if (!host::WaitUntil([&] { return !IsWindowVisible(handle); }))
        throw std::runtime_error("The window stays open.");
}

std::vector<Window> Window::Children(const std::string& className) const {
    std::vector<Window> children;
    EnumChildWindows(handle, Collect, reinterpret_cast<LPARAM>(&children));
    if (!className.empty())
        std::erase_if(children, [&](const Window& child) { return !EqualsIgnoringCase(child.ClassName(), className); });
    return children;
}

Window Window::Child(const std::string& text) const {
    for (const Window& child : Children()) {
        if (child.Text() == text)
            return child;
    }
    throw std::runtime_error("There is no control \"" + text + "\".");
}

// Takes the next sibling in z-order, which in a dialog is normally the control created next, so a
// label has to come just before its control.
Window Window::After(const std::string& label) const {
    return Window(GetWindow(Child(label).handle, GW_HWNDNEXT));
}

std::string Window::Text() const {
    std::wstring text(Send(WM_GETTEXTLENGTH) + 1, L'\0');
    Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return WStringToUtf8(text);
}

void Window::SetText(const std::string& text) const {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf8ToWString(text).c_str()));
}

void Window::Click() const {
    Send(BM_CLICK);
}

void Window::ClickWithoutWaiting() const {
    // Posts the notification that the button would send to its parent, and returns at once. Click
    // would be stuck until a modal window opened by the handler closes. The button itself gets no
    // message, so a check box keeps its state.
    PostMessageW(GetParent(handle), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(handle), BN_CLICKED),
                 reinterpret_cast<LPARAM>(handle));
}

bool Window::Checked() const {
    return Send(BM_GETCHECK) == BST_CHECKED;
}

std::vector<std::string> Window::Entries() const {
    const bool list = ClassName() == "ListBox";
    std::vector<std::string> entries;
    for (LRESULT row = 0; row < Send(list ? LB_GETCOUNT : CB_GETCOUNT); ++row) {
        std::wstring text(Send(list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, row) + 1, L'\0');
        Send(list ? LB_GETTEXT : CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text.data()));
        entries.push_back(WStringToUtf8(text));
    }
    return entries;
}

std::vector<std::string> Window::Selection() const {
    const std::vector<std::string> entries = Entries();
    std::vector<std::string> selected;
    for (LRESULT row = 0; row < std::ssize(entries); ++row) {
        // LB_GETSEL is negative on an error and CB_GETCURSEL is -1 without a choice, and neither
        // counts as selected. A list can yield several entries, a combo box at most one.
        if (ClassName() == "ListBox" ? Send(LB_GETSEL, row) > 0 : Send(CB_GETCURSEL) == row)
            selected.push_back(entries[row]);
    }
    return selected;
}

void Window::Select(const std::string& entry) const {
    const std::vector<std::string> entries = Entries();
    // Entries come in row order, so the index is the row. Of equal entries the first is taken; a
    // missing one gives the size.
    const LRESULT row = std::ranges::find(entries, entry) - entries.begin();
    if (row == std::ssize(entries))
        throw std::runtime_error("There is no entry \"" + entry + "\".");
    // LB_SETSEL adds to the selection of a multiple-selection list, while CB_SETCURSEL replaces
    // the choice. Neither notifies the parent.
    if (ClassName() == "ListBox")
        Send(LB_SETSEL, TRUE, row);
    else
        Send(CB_SETCURSEL, row);
}

void Window::ShowPage(int index) const {
    for (const Window& child : Children()) {
        // Unlike TCM_SETCURSEL, this makes the tab control notify its parent, which can then
        // change the page.
        if (child.ClassName().find("Tab") != std::string::npos)
            child.Send(TCM_SETCURFOCUS, index);
    }
}

void Window::Screenshot(const std::string& name) const {
    const char* const folder = std::getenv("KAZO_SCREENSHOTS");
    if (!folder)
        return;
    host::WaitUntil([] { return false; }, std::chrono::seconds(1)); // Time to be painted.

    RECT frame;
    GetWindowRect(handle, &frame);
    const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
    BITMAPINFO info{};
    // A positive height means rows from the bottom up, and 32-bit pixels need no padding at the
    // row ends, so the pixels go into the file as they are: 300 by 200 gives 240,000 bytes after
    // 54 of headers.
    info.bmiHeader = {sizeof info.bmiHeader, width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pixels = nullptr;
    const HDC window = GetWindowDC(handle), memory = CreateCompatibleDC(window);
    const HBITMAP bitmap = CreateDIBSection(window, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);

    constexpr DWORD pixelOffset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    Bytes file(pixelOffset + width * height * sizeof(RGBQUAD));
    const BITMAPFILEHEADER header = {MAKEWORD('B', 'M'), file.size(), 0, 0, pixelOffset};
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(&file[sizeof header], &info.bmiHeader, sizeof info.bmiHeader);
    std::memcpy(&file[pixelOffset], pixels, file.size() - pixelOffset);
    fixtures::WriteBytes(std::filesystem::path(folder) / (name + ".bmp"), file);

    // The memory context goes first, since a bitmap cannot be deleted while it is selected into
    // one.
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(handle, window);
}

std::string Window::ClassName() const {
    std::wstring name(MAX_PATH, L'\0');
    GetClassNameW(handle, name.data(), std::ssize(name));
    return WStringToUtf8(name);
}

LRESULT Window::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageW(handle, message, wParam, lParam);
}

void WithModalWindow(const std::function<void()>& show, const std::string& title,
                     const std::function<void(const Window&)>& work) {
    // Closes the window whether the work returns or throws; if it stayed open, `show` would not
    // return and the failure would go unreported.
    struct Closer {
        // A window that its work has closed may still be in its last pass of messages, where a close would undo how it
        // was closed: an OK would become a cancel.
        ~Closer() {
            if (IsWindowVisible(window.handle))
                PostMessageW(window.handle, WM_CLOSE, 0, 0);
        }
        const Window window;
    };
    // Has to start before `show`, which blocks until the window is closed. An exception waits in
    // the future until get() rethrows it.
    auto worker = std::async(std::launch::async, [&] {
        const Closer closer{Window::WaitFor(title)};
        // Answered once the window's thread has finished setting it up.
        SendMessageW(closer.window.handle, WM_NULL, 0, 0);
        work(closer.window);
    });
    show();
    worker.get();
}

} // namespace kazo::test
