// The settings dialog of in_tobrel.
#pragma once

#include "in_kazo_framework/ui/kazo_config_dialog.h"

namespace kazo {

class KazoConfigDialog_2SF final : public KazoConfigDialog {
public:
    KazoConfigDialog_2SF(KazoConfig& config, wxWindow* parent) : KazoConfigDialog(config, parent) {
        AddVoiceControls();
    }
};

} // namespace kazo
