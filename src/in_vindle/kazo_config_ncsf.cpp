/*
 * Moves the format's own settings between storage, the configuration and a player, and takes mute
 * changes from the Sound View.
 */
#include "in_vindle/kazo_config_ncsf.h"

#include "in_vindle/kazo_player_ncsf.h"

namespace kazo {
namespace {

constexpr const char* soundViewKey = "UseSoundViewDialog";

} // namespace

void KazoConfig_NCSF::LoadFormatSettings() {
    useSoundView = LoadFlag(soundViewKey, false);
}

void KazoConfig_NCSF::SaveFormatSettings() {
    SaveFlag(soundViewKey, useSoundView);
}

void KazoConfig_NCSF::ApplyToPlayer(KazoPlayer& player, bool) const {
    auto& ncsfPlayer = static_cast<KazoPlayer_NCSF&>(player);
    ncsfPlayer.SetUseSoundView(useSoundView);
    ncsfPlayer.SetInterpolation(interpolation);
    const std::lock_guard lock(mutesMutex);
    ncsfPlayer.SetMutes(mutes);
}

void KazoConfig_NCSF::ChangeMutes(u32 channels, bool muted, SoundViewLink& player) {
    {
        const std::lock_guard lock(mutesMutex);
        // Settings and player get the same resulting mask: with 0b0101 muted, muting 0b0010 gives
        // 0b0111, and unmuting 0b0001 instead gives 0b0100.
        player.mutes = muted ? mutes |= channels : mutes &= ~channels;
    }
    SaveConfig();
}

} // namespace kazo
