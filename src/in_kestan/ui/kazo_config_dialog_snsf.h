// The settings dialog of in_kestan.
#pragma once

#include "in_kazo_framework/ui/kazo_config_dialog.h"
#include "in_kestan/kazo_config_snsf.h"

namespace kazo {

// Edits a plain copy of the flag, since the check box is bound to a bool and the config holds an
// atomic.
class KazoConfigDialog_SNSF final : public KazoConfigDialog {
public:
    KazoConfigDialog_SNSF(KazoConfig_SNSF& snsfConfig, wxWindow* parent)
        : KazoConfigDialog(snsfConfig, parent), config(snsfConfig) {
        output.AddCheckBox("Separate Echo Buffer", &separateEchoBuffer);
        AddVoiceControls();
    }

private:
    void FormatSettingsToDialog() override { separateEchoBuffer = config.separateEchoBuffer; }
    void ResetFormatDialog() override { separateEchoBuffer = false; }
    // Only the config changes here; the engine's record follows when ApplyToPlayer runs before a
    // load.
    void FormatDialogToSettings() override { config.separateEchoBuffer = separateEchoBuffer; }

    KazoConfig_SNSF& config;
    bool separateEchoBuffer = false;
};

} // namespace kazo
