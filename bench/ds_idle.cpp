// Sixteen sounding channels of every kind, with both processors asleep between their interrupts.

#include "realtime.h"

#include "fixtures/memory_config.h"
#include "fixtures/temp_folder.h"
#include "fixtures/twosf/cartridge.h"
#include "fixtures/twosf/demo_tune.h"
#include "in_tobrel/kazo_config_2sf.h"
#include "in_tobrel/kazo_player_2sf.h"

namespace kazo::bench {
namespace {

using namespace fixtures;
using Track = LoadedTrack<KazoConfig_2SF, KazoPlayer_2SF>;

void DsIdle(benchmark::State& state) {
    const TempFolder folder;
    // The folder is declared first, so it outlives the player that reads from it. The track has to
    // play infinitely, because MeasureRealtime renders one more second per iteration and gives no
    // figure for a track that falls silent.
    Track track(folder.Write("chord.2sf", TwosfFile(DsChordCartridge())), {{"PlayInfinitely", "1"}});
    MeasureRealtime(state, "ds_idle_realtime", track.player);
}

void DsLoad(benchmark::State& state) {
    const TempFolder folder;
    // Written once, before the loop, so that an iteration times only the making and destroying of
    // a track.
    const auto file = folder.Write("demo.2sf", TwosfDemoTune());
    for (auto _ : state)
        const Track track(file);
}

BENCHMARK(DsIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(DsLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kazo::bench
