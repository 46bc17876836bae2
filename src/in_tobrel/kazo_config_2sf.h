// The settings of in_tobrel.
#pragma once

#include "in_kazo_framework/kazo_config.h"
#include "in_tobrel/core/settings.h"
#include "in_tobrel/core/sound/sound_output.h"

namespace kazo {

// Describes the format in constants, and hands the user's settings to the sound unit.
class KazoConfig_2SF final : public KazoConfig {
public:
    // The sound unit's frames are not resampled.
    static constexpr u32 sampleRates[] = {static_cast<u32>(nds::spu_nativeRate)};
    static constexpr std::string_view interpolationNames[] = {"None", "Linear", "Cosine", "Sharp"};
    // Refers to the arrays above, so they are static and come first.
    static constexpr FormatInfo formatInfo = {
        .name = "Tobrel 2SF",
        .version = "0.9b",
        .extensions = "2sf;mini2sf",
        .extensionsDescription = "DS Sound Format files (*.2sf;*.mini2sf)",
        .supportedSampleRates = sampleRates,
        .defaultSampleRate = sampleRates[0],
        .interpolationNames = interpolationNames,
        .defaultInterpolation = nds::interpolationCosine,
        .voiceCount = nds::spuChannelCount,
        .voiceName = "SPU",
    };

    // The base class gets formatInfo before this object is complete, which works because it is a
    // static constant.
    explicit KazoConfig_2SF(std::unique_ptr<KazoConfigIO> storage) : KazoConfig(formatInfo, std::move(storage)) {}

private:
    // Writes to the global nds::ndsSettings and does not touch `player`.
    void ApplyToPlayer(KazoPlayer& player, bool beforeLoad) const override;
};

} // namespace kazo
