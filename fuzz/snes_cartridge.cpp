// A raw Super NES cartridge, loaded and played by the SNSF player.

#include "fuzz_target.h"

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"

namespace kazo::fuzz {

using namespace fixtures;

void Run(std::span<const u8> input) {
    static const TempFolder folder;
    const auto file = folder.Write("fuzz.snsf", SnsfFile(input));
    // A cartridge whose image the loader refuses is refused by the player too.
    try {
        const auto choice = std::to_string(input.size() % 5);
        LoadedTrack<KazoConfig_SNSF, KazoPlayer_SNSF> track(file, {{"Interpolation", choice}});
        Render(track.player, 10000);
    } catch (const std::runtime_error&) {
    }
}

std::vector<Bytes> Seeds() {
    return {SnesToneCartridge({.echo = true}),
            SnesToneCartridge({.region = snesRegionPal}),
            SnesDemoCartridge(),
            SnesChordCartridge(),
            SnesNmiCartridge(),
            SnesIrqCartridge(),
            SnesDmaCartridge(),
            SnesHdmaCartridge(),
            SnesStormCartridge()};
}

} // namespace kazo::fuzz
