#include "in_tobrel/kazo_config_2sf.h"

#include "common/bits.h"

namespace kazo {

// The frames that a load runs are heard, so the settings hold for them too. Until the load is over they only add to the
// mutes that are in force, which at first are the environment's.
void KazoConfig_2SF::ApplyToPlayer(KazoPlayer&, bool beforeLoad) const {
    nds::ndsSettings.spuInterpolation = interpolation.load();
    const u32 muted = mutes;
    for (unsigned channel = 0; channel < nds::spuChannelCount; ++channel) {
        if (bit(muted, channel) || !beforeLoad)
            nds::ndsSettings.spuChannelMute[channel] = bit(muted, channel);
    }
}

} // namespace kazo
