// Joins the SNSF format to the framework.

#include "in_kazo_framework/host/plugin.h"

#include "in_kazo_framework/ui/kazo_app.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"
#include "in_kestan/ui/kazo_config_dialog_snsf.h"

namespace kazo {

// The reference stays valid throughout, since formatInfo is a static member.
const FormatInfo& GetFormatInfo() {
    return KazoConfig_SNSF::formatInfo;
}

std::string GetAboutText() {
    return "Plays SNSF files: music of Super NES games, by running their own code on an emulated console, its main "
           "processor, its sound processor and its eight-voice sound chip.";
}

std::unique_ptr<KazoApp> CreateKazoApp() {
    return std::make_unique<KazoApp>();
}

std::unique_ptr<KazoConfig> CreateKazoConfig(std::unique_ptr<KazoConfigIO> storage) {
    return std::make_unique<KazoConfig_SNSF>(std::move(storage));
}

// Throws while another player exists, so the old one has to be destroyed first. Nothing is started
// until Load.
std::unique_ptr<KazoPlayer> CreateKazoPlayer(const std::filesystem::path& path) {
    return std::make_unique<KazoPlayer_SNSF>(path);
}

// The cast relies on config having come from CreateKazoConfig. The dialog keeps a reference to it,
// so config must outlive the dialog.
std::unique_ptr<KazoConfigDialog> CreateFormatDialog(KazoConfig& config, wxWindow* parent) {
    return std::make_unique<KazoConfigDialog_SNSF>(static_cast<KazoConfig_SNSF&>(config), parent);
}

} // namespace kazo
