/*
 * Moves the SNSF settings between storage, the engine's global record and the player.
 */
#include "in_kestan/kazo_config_snsf.h"

#include "in_kestan/kazo_player_snsf.h"
#include "in_kestan/snes_settings.h"

namespace kazo {
namespace {

constexpr const char* separateEchoKey = "SeparateEchoBuffer";
constexpr u32 allVoices = 0xFF;

} // namespace

void KazoConfig_SNSF::LoadFormatSettings() {
    separateEchoBuffer = LoadFlag(separateEchoKey, false);
}

void KazoConfig_SNSF::SaveFormatSettings() {
    SaveFlag(separateEchoKey, separateEchoBuffer);
}

void KazoConfig_SNSF::ApplyToPlayer(KazoPlayer& player, bool beforeLoad) const {
    if (beforeLoad) {
        // Emptied first, so that nothing set for the previous file survives into the load.
        snes::snesSettings = {};
        snes::snesSettings.separateEchoBuffer = separateEchoBuffer;
        snes::snesSettings.interpolation = interpolation;
    }
    // A set bit in mutes silences a voice, so mutes 0x05 gives switch 0xFA.
    static_cast<KazoPlayer_SNSF&>(player).SetVoiceSwitch(~mutes & allVoices);
}

} // namespace kazo
