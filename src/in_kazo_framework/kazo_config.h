// The settings of one plug-in: those that all formats have, here; a format's own, in its subclass. Any thread may
// read, change and save them. The dialog that edits them is ui/kazo_config_dialog.h.
#pragma once

#include "in_kazo_framework/format_info.h"
#include "in_kazo_framework/guarded.h"
#include "in_kazo_framework/kazo_config_io.h"
#include "in_kazo_framework/playback_settings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace kazo {

class KazoPlayer;

class KazoConfig {
public:
    static constexpr std::string_view defaultTitleFormat = "%game%[ - [%disc%.]%track%] - %title%";

    virtual ~KazoConfig() = default;

    // A key that is missing, or holds nothing usable, gets its default.
    void LoadConfig();
    void SaveConfig();

    // Called with `beforeLoad` before KazoPlayer::Load, and without it after that and after the settings dialog, when
    // another thread may be rendering.
    void ConfigurePlayer(KazoPlayer& player, bool beforeLoad) const;

    const FormatInfo& format;

    Guarded<PlaybackSettings> playback;
    Guarded<std::string> titleFormat;
    std::atomic<u32> sampleRate;
    std::atomic<u32> interpolation; // As stored: it may lie beyond format.interpolationNames.
    std::atomic<u32> mutes = 0;     // Bit i mutes voice i.

protected:
    KazoConfig(const FormatInfo& formatInfo, std::unique_ptr<KazoConfigIO> storage);

    // For the keys that only this format has.
    virtual void LoadFormatSettings() {}
    virtual void SaveFormatSettings() {}
    // Pushes the engine's options. `player` is of this format's class.
    virtual void ApplyToPlayer(KazoPlayer& player, bool beforeLoad) const = 0;

    bool LoadFlag(const std::string& key, bool defaultValue) const;
    void SaveFlag(const std::string& key, bool value);

private:
    const std::unique_ptr<KazoConfigIO> configIO;
    std::mutex saveMutex;
};

} // namespace kazo
