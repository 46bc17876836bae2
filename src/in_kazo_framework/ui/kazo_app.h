// wxWidgets inside a plug-in. Each library has a whole copy of it, and no main loop: only its dialogs run one.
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
    void ConfigDialog(WXHWND parent, KazoConfig& config);
};

} // namespace kazo
