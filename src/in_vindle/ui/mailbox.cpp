/*
 * Runs work on a thread that has a message loop, and lets the sender wait for its end. Post queues
 * a letter and posts one bare window message for it. The receiving thread's loop hands that to
 * WindowProc, and RunNext takes the front letter, runs it and signals its completion. One mutex
 * guards the window handle and the queue together. Open must run on the thread that is to do the
 * work, as a window's messages go to the thread that made it.
 */
#include "in_vindle/ui/mailbox.h"

#include "in_kazo_framework/host/library.h"

#include <optional>
#include <system_error>
#include <utility>

namespace kazo {
namespace {

constexpr UINT letterMessage = WM_APP;

[[noreturn]] void ThrowLastError() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

} // namespace

Completion::Completion() {
    // Manual reset: once signalled it stays so, and every wait through any copy ends, however late
    // it starts.
    const HANDLE handle = CreateEventW(nullptr, true, false, nullptr);
    if (!handle)
        ThrowLastError();
    event.reset(handle, CloseHandle);
}

void Completion::Signal() const {
    SetEvent(event.get());
}

void Completion::Await(UINT messageKinds, DWORD patienceMs) const {
    const HANDLE handle = event.get();
    const DWORD start = GetTickCount();
    std::optional<int> quitCode;
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it is
    // 0x20, or 32 ms.
    for (DWORD waited = 0; waited < patienceMs; waited = GetTickCount() - start) {
        // Sent messages are answered inside PeekMessage. The kinds to look at go into the high word of its flags.
        const UINT filter = messageKinds == QS_ALLINPUT ? 0 : messageKinds << 16;
        if (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | filter)) {
            // Kept until the loop is over, as a quit posted again here would be fetched by the
            // next PeekMessageW.
            if (message.message == WM_QUIT)
                quitCode = static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const DWORD timeout = patienceMs == INFINITE ? INFINITE : patienceMs - waited;
        if (MsgWaitForMultipleObjectsEx(1, &handle, timeout, messageKinds, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0 + 1)
            break;
    }
    // That one was meant for the caller's own loop.
    if (quitCode)
        PostQuitMessage(*quitCode);
}

void Mailbox::Open(HINSTANCE library) {
    // A class of the system's, as one of the library's own would outlive it.
    const HWND created = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, library, nullptr);
    if (!created)
        ThrowLastError();
    SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));

    const std::lock_guard lock(mutex);
    window = created;
}

void Mailbox::Close() {
    const std::lock_guard lock(mutex);
    DestroyWindow(std::exchange(window, nullptr));
    // Whoever waits for dropped work would otherwise wait on.
    for (const Letter& letter : letters)
        letter.completion.Signal();
    letters.clear();
}

Completion Mailbox::Post(std::function<void()> work) {
    const Completion completion;
    const std::lock_guard lock(mutex);
    // The lock is held until the letter is queued, so RunNext cannot come for it too early.
    if (window && PostMessageW(window, letterMessage, 0, 0))
        letters.push_back({std::move(work), completion});
    else
        completion.Signal();
    return completion;
}

LRESULT CALLBACK Mailbox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != letterMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    reinterpret_cast<Mailbox*>(GetWindowLongPtrW(window, GWLP_USERDATA))->RunNext();
    return 0;
}

void Mailbox::RunNext() {
    std::unique_lock lock(mutex);
    if (letters.empty())
        return;
    const Letter letter = std::move(letters.front());
    letters.pop_front();
    // The work runs unlocked, so it may call Post itself.
    lock.unlock();

    Shielded(letter.work);
    letter.completion.Signal();
}

} // namespace kazo
