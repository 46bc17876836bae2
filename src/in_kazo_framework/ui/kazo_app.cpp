/*
 * Starts and stops wxWidgets for the plug-in and runs the settings dialog. The dialog's members
 * are filled before it goes modal, since wxWidgets copies them into the controls as it opens;
 * after OK they go back to the configuration, which is then saved.
 */
#include "in_kazo_framework/ui/kazo_app.h"

#include "in_kazo_framework/host/plugin.h"
#include "in_kazo_framework/ui/host_window.h"
#include "in_kazo_framework/ui/kazo_config_dialog.h"

#include <optional>

namespace kazo {

KazoApp* KazoApp::Start(std::unique_ptr<KazoApp> app, WXHINSTANCE library) {
    // Installed first, or wxWidgets would start with a console application of its own.
    KazoApp* const instance = app.release();
    SetInstance(instance);
    return instance->StartToolkit(library) ? instance : nullptr;
}

void KazoApp::ShutDown() {
    static_cast<KazoApp*>(GetInstance())->StopToolkit();
}

bool KazoApp::StartToolkit(WXHINSTANCE library) {
    return wxEntryStart(library);
}

void KazoApp::StopToolkit() {
    wxEntryCleanup();
}

void KazoApp::ConfigDialog(WXHWND parent, KazoConfig& config) {
    // Outlives the modal loop; its destructor lets go of the host's handle, so wxWidgets does not
    // destroy that window.
    std::optional<HostWindow> host;
    if (parent)
        host.emplace(parent);
    RunConfigDialog(host ? &*host : nullptr, config);
}

bool KazoApp::RunConfigDialog(wxWindow* parent, KazoConfig& config) {
    const auto dialog = CreateFormatDialog(config, parent);
    dialog->FinishLayout();
    dialog->CopyConfigToDialog();
    if (dialog->ShowModal() != wxID_OK)
        return false;
    dialog->CopyDialogToConfig();
    config.SaveConfig();
    return true;
}

} // namespace kazo
