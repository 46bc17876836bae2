// Joins the 2SF format to the framework.

#include "in_kazo_framework/host/plugin.h"

#include "in_kazo_framework/ui/kazo_app.h"
#include "in_tobrel/core/boot.h"
#include "in_tobrel/kazo_config_2sf.h"
#include "in_tobrel/kazo_player_2sf.h"
#include "in_tobrel/ui/kazo_config_dialog_2sf.h"

namespace kazo {

// The constant is static, so the reference never dangles.
const FormatInfo& GetFormatInfo() {
    return KazoConfig_2SF::formatInfo;
}

// The version named here is the emulator core's, not the one in formatInfo.
std::string GetAboutText() {
    return std::string(
               "Plays 2SF files: music of Nintendo DS games, by running their own code on an emulated console (") +
           nds::nds_versionString() + ").";
}

std::unique_ptr<KazoApp> CreateKazoApp() {
    return std::make_unique<KazoApp>();
}

std::unique_ptr<KazoConfig> CreateKazoConfig(std::unique_ptr<KazoConfigIO> storage) {
    return std::make_unique<KazoConfig_2SF>(std::move(storage));
}

// Boots nothing yet, which is left to Load. An earlier player has to be destroyed first, or the
// constructor throws.
std::unique_ptr<KazoPlayer> CreateKazoPlayer(const std::filesystem::path& path) {
    return std::make_unique<KazoPlayer_2SF>(path);
}

// The caller owns the dialog, while `config` is only lent to it.
std::unique_ptr<KazoConfigDialog> CreateFormatDialog(KazoConfig& config, wxWindow* parent) {
    return std::make_unique<KazoConfigDialog_2SF>(config, parent);
}

} // namespace kazo
