// The loop format as a plug-in, so that the host side of the framework can be tried without an engine.

#include "fixtures/loop_format.h"
#include "in_kazo_framework/host/plugin.h"
#include "in_kazo_framework/ui/kazo_app.h"
#include "in_kazo_framework/ui/kazo_config_dialog.h"

namespace kazo {
namespace {

class LoopDialog : public KazoConfigDialog {
public:
    LoopDialog(KazoConfig& config, wxWindow* parent) : KazoConfigDialog(config, parent) { AddVoiceControls(); }
};

} // namespace

const FormatInfo& GetFormatInfo() {
    return fixtures::loopFormat;
}

std::string GetAboutText() {
    return "Plays loops.";
}

std::unique_ptr<KazoApp> CreateKazoApp() {
    return std::make_unique<KazoApp>();
}

std::unique_ptr<KazoConfig> CreateKazoConfig(std::unique_ptr<KazoConfigIO> storage) {
    return std::make_unique<fixtures::LoopConfig>(std::move(storage));
}

std::unique_ptr<KazoPlayer> CreateKazoPlayer(const std::filesystem::path& path) {
    return std::make_unique<fixtures::LoopPlayer>(path);
}

std::unique_ptr<KazoConfigDialog> CreateFormatDialog(KazoConfig& config, wxWindow* parent) {
    return std::make_unique<LoopDialog>(config, parent);
}

} // namespace kazo
