/*
 * Keeps the settings shared by the callbacks and exports, and turns host file names into
 * configured, loaded players. Whatever needs settings goes through `GetConfig`, so it throws
 * outside Init to Quit and relies on `Shielded` further up.
 */
#include "in_kazo_framework/host/library.h"

#include "in_kazo_framework/host/plugin.h"
#include "in_kazo_framework/platform/files.h"

#include <algorithm>
#include <climits>

namespace kazo {

std::unique_ptr<KazoConfig> kazoConfig;

KazoConfig& GetConfig() {
    if (!kazoConfig)
        throw std::logic_error("The plug-in is not initialised.");
    return *kazoConfig;
}

std::filesystem::path HostPath(const char* fileName) {
    return PathFromCodePage(fileName ? fileName : "");
}

std::filesystem::path HostPath(const wchar_t* fileName) {
    return fileName ? fileName : L"";
}

std::unique_ptr<KazoPlayer> LoadPlayer(const std::filesystem::path& path, bool transcoding) {
    const KazoConfig& config = GetConfig();
    auto player = CreateKazoPlayer(path);
    if (transcoding)
        player->SetTranscoding();
    // Settings are applied on both sides of `Load`, told apart by the flag.
    config.ConfigurePlayer(*player, true);
    if (!player->Load())
        throw std::runtime_error("Unable to load the track.");
    config.ConfigurePlayer(*player, false);
    return player;
}

int TotalLengthMs(const KazoFile& file) {
    const PlaybackSettings settings = GetConfig().playback.Get();
    // Summed in 64 bits, then capped: 2147483000 + 10000 gives 2147483647, not a negative length.
    const u64 total = u64{file.GetLengthMS(settings.defaultLength)} + file.GetFadeMS(settings.defaultFade);
    return static_cast<int>(std::min<u64>(total, INT_MAX));
}

} // namespace kazo
