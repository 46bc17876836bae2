// The settings of in_vindle.
#pragma once

#include "in_kazo_framework/kazo_config.h"
#include "in_vindle/sound_view_link.h"

namespace kazo {

class KazoConfig_NCSF final : public KazoConfig {
public:
    static constexpr std::string_view interpolationNames[] = {"None", "Linear", "4-point, 3rd-order Legrange",
                                                              "6-point, 5th-order Legrange",
                                                              "16-point Sinc (Nuttall 3-term Window)"};
    static constexpr FormatInfo formatInfo = {
        .name = "ZOVI Zevavur",
        .version = "1.11.1",
        .extensions = "ncsf;minincsf",
        .extensionsDescription = "DS Nitro Composer Sound Format files (*.ncsf;*.minincsf)",
        .supportedSampleRates = commonSampleRates,
        .defaultSampleRate = 44100,
        .interpolationNames = interpolationNames,
        .defaultInterpolation = static_cast<u32>(ncsf::Interpolation::Sinc),
        .voiceCount = ncsf::channelCount,
        .voiceName = "SPU",
    };

    explicit KazoConfig_NCSF(std::unique_ptr<KazoConfigIO> storage) : KazoConfig(formatInfo, std::move(storage)) {}

    // For the Sound View: mutes or unmutes the channels whose bits are set, in the settings, the INI file and the
    // player.
    void ChangeMutes(u32 channels, bool muted, SoundViewLink& player);

    std::atomic<bool> useSoundView = false;

private:
    void LoadFormatSettings() override;
    void SaveFormatSettings() override;
    void ApplyToPlayer(KazoPlayer& player, bool beforeLoad) const override;

    // Held while the mutes travel to a player, so that older ones cannot arrive after newer ones.
    mutable std::mutex mutesMutex;
};

} // namespace kazo
