// The host's window as the parent of a modal dialog. wxNativeContainerWindow would take over its window procedure,
// and, never shown and never listed, would neither own the dialog nor be disabled by it.
#pragma once

#include <wx/toplevel.h>

namespace kazo {

class HostWindow : public wxTopLevelWindow {
public:
    explicit HostWindow(WXHWND window) {
        SetHWND(window);
        // Or the dialog would look for another parent.
        m_isShown = true;
        // A modal dialog disables the windows on this list, and enables them again. One that is disabled already
        // belongs to a dialog further out, which enables it.
        if (IsWindowEnabled(window))
            wxTopLevelWindows.Append(this);
    }

    ~HostWindow() override { SetHWND(nullptr); }
};

} // namespace kazo
