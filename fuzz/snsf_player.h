// The SNSF player as the plug-in sets it up, for the fuzzers that start its console without a file around the input.
#pragma once

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"

#include <functional>
#include <string>

namespace kazo::fuzz {

// `start` starts the console on the player, whose file, without a program, gives only its tags. If it does, `frames`
// are played, with the interpolation that `choice` picks.
inline void PlaySnsf(std::size_t choice, std::size_t frames, const std::function<bool(KazoPlayer_SNSF&)>& start) {
    static const fixtures::TempFolder folder;
    static const auto file = folder.Write("tags.snsf", fixtures::SnsfFile({}));
    fixtures::Settings stored = {{"Interpolation", std::to_string(choice % 5)}, {"SkipSilenceOnStartSec", "0"}};
    KazoConfig_SNSF config(std::make_unique<fixtures::MemoryConfigIO>(stored));
    config.LoadConfig();
    KazoPlayer_SNSF player(file);
    config.ConfigurePlayer(player, true);
    if (!start(player))
        return;
    config.ConfigurePlayer(player, false);
    fixtures::Render(player, frames);
}

} // namespace kazo::fuzz
