// What tells one plug-in from another, as far as it is plain data.
#pragma once

#include "common/types.h"

#include <span>
#include <string>
#include <string_view>

namespace kazo {

// The rates on offer for an engine that can render at any.
inline constexpr u32 commonSampleRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                            48000, 88200, 96000, 176400, 192000};

struct FormatInfo {
    std::string_view name; // Also the section of the INI file.
    std::string_view version;
    std::string_view extensions; // Separated by ';'.
    std::string_view extensionsDescription;

    std::span<const u32> supportedSampleRates; // Ascending. The INI file may name any rate between the two ends.
    u32 defaultSampleRate;

    std::span<const std::string_view> interpolationNames;
    u32 defaultInterpolation;

    unsigned voiceCount;
    std::string_view voiceName; // The mute list shows it before each voice's number.

    std::string NameWithVersion() const { return std::string(name) + " v" + std::string(version); }
};

} // namespace kazo
