// The settings dialog of in_vindle.
#pragma once

#include "in_kazo_framework/ui/kazo_config_dialog.h"
#include "in_vindle/kazo_config_ncsf.h"

namespace kazo {

// The base gets the same settings object as its own type, while config keeps the derived type.
class KazoConfigDialog_NCSF final : public KazoConfigDialog {
public:
    KazoConfigDialog_NCSF(KazoConfig_NCSF& ncsfConfig, wxWindow* parent)
        : KazoConfigDialog(ncsfConfig, parent), config(ncsfConfig) {
        general.AddCheckBox("Use Sound View Window", &useSoundView);
        AddVoiceControls();
    }

private:
    void FormatSettingsToDialog() override { useSoundView = config.useSoundView; }
    void ResetFormatDialog() override { useSoundView = false; }
    void FormatDialogToSettings() override { config.useSoundView = useSoundView; }

    KazoConfig_NCSF& config;
    // The check box edits this copy, and the settings change only when FormatDialogToSettings
    // writes it back.
    bool useSoundView = false;
};

} // namespace kazo
