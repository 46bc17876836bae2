// Joins the NCSF format to the framework.

#include "in_kazo_framework/host/plugin.h"

#include "in_kazo_framework/host/library.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/kazo_player_ncsf.h"
#include "in_vindle/ui/kazo_app_ncsf.h"
#include "in_vindle/ui/kazo_config_dialog_ncsf.h"

namespace kazo {

// The reference stays valid throughout, as it refers to a static constant.
const FormatInfo& GetFormatInfo() {
    return KazoConfig_NCSF::formatInfo;
}

std::string GetAboutText() {
    return "Plays NCSF files: sequenced music of Nintendo DS games, on a model of the console's sound driver and its "
           "16 voices.";
}

std::unique_ptr<KazoApp> CreateKazoApp() {
    return std::make_unique<KazoApp_NCSF>();
}

std::unique_ptr<KazoConfig> CreateKazoConfig(std::unique_ptr<KazoConfigIO> storage) {
    return std::make_unique<KazoConfig_NCSF>(std::move(storage));
}

// The player gets the Sound View as two functions, so it needs to know neither the window nor the
// settings. GetConfig is called when the view is shown, not when the player is made.
std::unique_ptr<KazoPlayer> CreateKazoPlayer(const std::filesystem::path& path) {
    const auto show = [](std::shared_ptr<SoundViewLink> player) {
        KazoApp_NCSF::ShowSoundView(static_cast<KazoConfig_NCSF&>(GetConfig()), std::move(player));
    };
    return std::make_unique<KazoPlayer_NCSF>(path, SoundViewControl{show, KazoApp_NCSF::CloseSoundView});
}

// The cast relies on CreateKazoConfig, which makes settings of this type and no other.
std::unique_ptr<KazoConfigDialog> CreateFormatDialog(KazoConfig& config, wxWindow* parent) {
    return std::make_unique<KazoConfigDialog_NCSF>(static_cast<KazoConfig_NCSF&>(config), parent);
}

} // namespace kazo
