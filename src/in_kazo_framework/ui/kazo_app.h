// wxWidgets inside a plug-in. Each library has a whole copy of it, and runs it on the host's thread, without a main
// loop: only its dialogs run one. A format with windows of its own can move it to another thread.
#pragma once

#include <memory>

#include <wx/app.h>

namespace kazo {

class KazoConfig;

class KazoApp : public wxApp {
public:
    // wxWidgets takes `app` over, and deletes it at ShutDown. Null if it cannot start; playback does not need it.
    static KazoApp* Start(std::unique_ptr<KazoApp> app, WXHINSTANCE library);
    static void ShutDown();

    // Shows the settings dialog, modal over the host's window. OK changes the settings and saves them.
    virtual void ConfigDialog(WXHWND parent, KazoConfig& config);

protected:
    // wxWidgets belongs to the thread that starts it. The application is deleted by StopToolkit, or if the start fails.
    virtual bool StartToolkit(WXHINSTANCE library);
    virtual void StopToolkit();

    // True if it ended with OK.
    static bool RunConfigDialog(wxWindow* parent, KazoConfig& config);
};

} // namespace kazo
