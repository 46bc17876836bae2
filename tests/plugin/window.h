// Looks at and works the windows of this process, as a user would. What cannot be found throws.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace kazo::test {

class Window {
public:
    explicit Window(HWND window) : handle(window) {}

    // The visible top-level windows that have this title.
    static std::vector<Window> Titled(const std::string& title);
    static Window WaitFor(const std::string& title);
    void WaitUntilClosed() const;

    // All windows inside this one, in the order of their creation; or those of one class ("Button", "Edit"...).
    std::vector<Window> Children(const std::string& className = {}) const;
    Window Child(const std::string& text) const;
    // The control that follows this label.
    Window After(const std::string& label) const;

    std::string Text() const;
    void SetText(const std::string& text) const;

    // Returns when the button's handler has.
    void Click() const;
    // For a button whose handler opens or closes a window.
    void ClickWithoutWaiting() const;
    bool Checked() const;

    // Of a choice or a list.
    std::vector<std::string> Entries() const;
    std::vector<std::string> Selection() const;
    void Select(const std::string& entry) const;

    // Of a dialog with a notebook.
    void ShowPage(int index) const;

    // Writes NAME.bmp into the folder that KAZO_SCREENSHOTS names, if it names one.
    void Screenshot(const std::string& name) const;

    HWND handle;

private:
    std::string ClassName() const;
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
};

// Calls `show`, which shows a modal window of this title, while another thread does `work` on it. If that fails or
// leaves the window open, it is closed.
void WithModalWindow(const std::function<void()>& show, const std::string& title,
                     const std::function<void(const Window&)>& work);

} // namespace kazo::test
