#include "in_kazo_framework/ui/kazo_app.h"

#include "in_kazo_framework/host/plugin.h"
#include "in_kazo_framework/ui/kazo_config_dialog.h"

#include <optional>

#include <wx/nativewin.h>

namespace kazo {

KazoApp* KazoApp::Start(std::unique_ptr<KazoApp> app, WXHINSTANCE library) {
    // Installed first, or wxWidgets would start with a console application of its own.
    KazoApp* const instance = app.release();
    SetInstance(instance);
    return wxEntryStart(library) ? instance : nullptr;
}

void KazoApp::ShutDown() {
    wxEntryCleanup();
}

void KazoApp::ConfigDialog(WXHWND parent, KazoConfig& config) {
    std::optional<wxNativeContainerWindow> container;
    if (parent)
        container.emplace(parent);

    const auto dialog = CreateFormatDialog(config, container ? &*container : nullptr);
    dialog->FinishLayout();
    dialog->CopyConfigToDialog();
    if (dialog->ShowModal() == wxID_OK) {
        dialog->CopyDialogToConfig();
        config.SaveConfig();
    }
}

} // namespace kazo
