// Sixteen PCM voices that never stop, at 44,100 Hz. Their keys span more than two octaves, so that half of the waves
// are faster than the output, which is the dearer case for the sinc filter.

#include "realtime.h"

#include "fixtures/memory_config.h"
#include "fixtures/ncsf/sdat_builder.h"
#include "fixtures/ncsf/sequence_builder.h"
#include "fixtures/temp_folder.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/kazo_player_ncsf.h"

namespace kazo::bench {
namespace {

using namespace fixtures;

void SixteenVoices(benchmark::State& state, const char* figure, const char* interpolation) {
    Sequence chord;
    chord.Set(ncsf::Command::Volume, 48);
    for (int voice = 0; voice < 16; ++voice)
        chord.Note(50 + 2 * voice, 0);
    chord.Do(ncsf::Command::End);
    const Sdat sdat = {.sequences = {chord}, .instruments = {Region{}}, .waves = {Pcm16(Sine(4096, 1), 0)}};

    const TempFolder folder;
    LoadedTrack<KazoConfig_NCSF, KazoPlayer_NCSF> track(folder.Write("chord.ncsf", NcsfFile(sdat.Build())),
                                                        {{"PlayInfinitely", "1"}, {"Interpolation", interpolation}});
    MeasureRealtime(state, figure, track.player);
}

BENCHMARK_CAPTURE(SixteenVoices, sinc, "ncsf_sinc_realtime", "4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SixteenVoices, linear, "ncsf_linear_realtime", "1")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kazo::bench
