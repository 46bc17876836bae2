// Hands work to a thread that runs a message loop. It goes by a plain window message, so it also gets through while
// that thread is inside a modal dialog or a message box, and the sender touches nothing of wxWidgets.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <windows.h>

namespace kazo {

// Tells when a piece of work is over. Its copies all stand for the same work.
class Completion {
public:
    Completion();

    void Signal() const;

    // Both keep answering messages that other threads send to the caller's windows, so the work may send some.
    void Wait(DWORD patienceMs = INFINITE) const { Await(QS_SENDMESSAGE, patienceMs); }
    // The caller's windows also go on painting and getting their posted messages, as they do under a modal dialog.
    void WaitModally() const { Await(QS_ALLINPUT, INFINITE); }

private:
    void Await(UINT messageKinds, DWORD patienceMs) const;

    std::shared_ptr<void> event;
};

class Mailbox {
public:
    // Both on the receiving thread. Close drops the work that has not begun.
    void Open(HINSTANCE library);
    void Close();

    // From any thread. Work begins in the order of posting, and is over at once if the box is closed. What it throws
    // is dropped.
    Completion Post(std::function<void()> work);

private:
    struct Letter {
        std::function<void()> work;
        Completion completion;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunNext();

    std::mutex mutex;
    HWND window = nullptr;
    std::deque<Letter> letters;
};

} // namespace kazo
