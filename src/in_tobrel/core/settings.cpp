/*
 * Fills the channel mutes from environment variables when ndsSettings is constructed, so a
 * variable changed afterwards has no effect.
 */
#include "in_tobrel/core/settings.h"

#include "common/bits.h"

#include <cstdlib>
#include <string>

namespace kazo::nds {
namespace {

// A bit for each channel whose variable begins with '1'.
u32 channelsNamedBy(const std::string& prefix) {
    u32 channels = 0;
    for (unsigned channel = 0; channel < spuChannelCount; ++channel) {
        const char* value = std::getenv((prefix + "0123456789ABCDEF"[channel]).c_str());
        if (value && value[0] == '1')
            channels |= 1 << channel;
    }
    return channels;
}

} // namespace

NdsSettings::NdsSettings() {
    const u32 solo = channelsNamedBy("SOLO_2SF_");
    // Naming any solo channel leaves the MUTE variables unread. With SOLO_2SF_0 and SOLO_2SF_A
    // set, solo is 0x0401 and the low half of muted 0xFBFE.
    const u32 muted = solo != 0 ? ~solo : channelsNamedBy("MUTE_2SF_");
    for (unsigned channel = 0; channel < spuChannelCount; ++channel)
        spuChannelMute[channel] = bit(muted, channel);
}

NdsSettings ndsSettings;

} // namespace kazo::nds
