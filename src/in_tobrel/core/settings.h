// The options of the core. The listener's two, interpolation and mutes, may be changed from any thread at any time; the
// others only before a reset.
#pragma once

#include "in_tobrel/core/sound/interpolators.h"

#include <array>
#include <atomic>
#include <string_view>

namespace kazo::nds {

inline constexpr unsigned spuChannelCount = 16;

struct NdsSettings {
    // Takes the mutes from the environment. For a channel n, a hexadecimal digit, SOLO_2SF_n=1 mutes all but the
    // channels so named; without any of those, MUTE_2SF_n=1 mutes that channel.
    NdsSettings();

    // Neither switch is ever on: the core runs on its own BIOS and an empty firmware, and opens no file.
    bool useExtBios = false;
    std::string_view arm9BiosFile = "biosnds9.bin";
    std::string_view arm7BiosFile = "biosnds7.bin";
    bool useExtFirmware = false;
    std::string_view firmwareFile = "firmware.bin";

    bool useJit = false;
    u32 jitMaxBlockSize = 0; // In instructions.
    std::atomic<u32> spuInterpolation = interpolationLinear;
    u32 backupMediaType = 0; // Automatic.
    std::array<std::atomic<bool>, spuChannelCount> spuChannelMute{};
};

extern NdsSettings ndsSettings;

} // namespace kazo::nds
