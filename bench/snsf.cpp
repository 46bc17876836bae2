// All eight voices sounding with echo, while both processors run loops of their own; and the busiest console.

#include "realtime.h"

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"

namespace kazo::bench {
namespace {

using namespace fixtures;
using Track = LoadedTrack<KazoConfig_SNSF, KazoPlayer_SNSF>;

void Snsf(benchmark::State& state) {
    const TempFolder folder;
    Track track(folder.Write("chord.snsf", SnsfFile(SnesChordCartridge())), {{"PlayInfinitely", "1"}});
    MeasureRealtime(state, "snsf_realtime", track.player);
}

// The worst that a hostile cartridge could find: one second of its sound must not take so long that a stop seems to
// hang. It is silent, so the time of an iteration is the figure.
void SnsfStorm(benchmark::State& state) {
    const TempFolder folder;
    Track track(folder.Write("storm.snsf", SnsfFile(SnesStormCartridge())), {{"PlayInfinitely", "1"}});
    for (auto _ : state)
        Render(track.player, track.player.GetSampleRate());
}

BENCHMARK(Snsf)->Unit(benchmark::kMillisecond);
BENCHMARK(SnsfStorm)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kazo::bench
