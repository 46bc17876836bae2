// The settings of in_kestan.
#pragma once

#include "in_kazo_framework/kazo_config.h"
#include "in_kestan/snes_settings.h"

namespace kazo {

class KazoConfig_SNSF final : public KazoConfig {
public:
    static constexpr std::string_view interpolationNames[] = {"None", "Linear", "Guassian", "Cubic", "Sinc"};
    static constexpr FormatInfo formatInfo = {
        .name = "VORU Zadovad",
        .version = "0.9b",
        .extensions = "snsf;minisnsf",
        .extensionsDescription = "SNES Sound Format files (*.snsf;*.minisnsf)",
        .supportedSampleRates = commonSampleRates,
        .defaultSampleRate = 44100,
        .interpolationNames = interpolationNames,
        .defaultInterpolation = snes::interpolationGaussian,
        .voiceCount = 8,
        .voiceName = "BRRPCM",
    };

    explicit KazoConfig_SNSF(std::unique_ptr<KazoConfigIO> storage) : KazoConfig(formatInfo, std::move(storage)) {}

    // The S-DSP writes and reads its echo in an area of its own, and not in the sound processor's RAM.
    std::atomic<bool> separateEchoBuffer = false;

private:
    void LoadFormatSettings() override;
    void SaveFormatSettings() override;
    // Echo and interpolation take effect at the next load; the mutes at once, and they hold across loads.
    void ApplyToPlayer(KazoPlayer& player, bool beforeLoad) const override;
};

} // namespace kazo
