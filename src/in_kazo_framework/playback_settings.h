// The settings that shape a track whatever its format, with their defaults.
#pragma once

#include "common/types.h"

namespace kazo {

// The values of both are stored in the INI file, and are the rows of the dialog's choices.
enum class VolumeType { Disabled, VolumeTag, Track, Album };
enum class PeakType { Disabled, Track, Album };

struct PlaybackSettings {
    bool playInfinitely = false;
    // All four times are in milliseconds, although two of their keys say seconds.
    u32 skipSilenceOnStartSec = 5'000;
    u32 detectSilenceSec = 5'000; // Stored and edited, but without effect.
    u32 defaultLength = 115'000;
    u32 defaultFade = 5'000;
    double volume = 1.0;
    VolumeType volumeType = VolumeType::Album;
    PeakType peakType = PeakType::Track;
};

} // namespace kazo
