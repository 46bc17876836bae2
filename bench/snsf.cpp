// All eight voices sounding with echo, while both processors run loops of their own.

#include "realtime.h"

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/demo_tune.h"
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

BENCHMARK(Snsf)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kazo::bench
