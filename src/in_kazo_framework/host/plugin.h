// What each plug-in defines, in its plugin.cpp, to join its format to the framework.
#pragma once

#include "in_kazo_framework/kazo_config.h"
#include "in_kazo_framework/kazo_player.h"

#include <memory>

class wxWindow;

namespace kazo {

class KazoApp;
class KazoConfigDialog;

// Asked for while the library is still being initialised, so the record has to be constexpr.
const FormatInfo& GetFormatInfo();
// What the About box shows below the name and version.
std::string GetAboutText();

std::unique_ptr<KazoApp> CreateKazoApp();
std::unique_ptr<KazoConfig> CreateKazoConfig(std::unique_ptr<KazoConfigIO> storage);
// Reads the file, but loads nothing yet. Throws if it cannot be read, or if the engine is in use.
std::unique_ptr<KazoPlayer> CreateKazoPlayer(const std::filesystem::path& path);
// `config` is the object that CreateKazoConfig made.
std::unique_ptr<KazoConfigDialog> CreateFormatDialog(KazoConfig& config, wxWindow* parent);

} // namespace kazo
