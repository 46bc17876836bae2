// How many times faster than real time a player renders.
#pragma once

#include "fixtures/sound.h"
#include "in_kazo_framework/kazo_player.h"

#include <benchmark/benchmark.h>

namespace kazo::bench {

// `player` is loaded and plays infinitely. An iteration is one second of sound, which must not be silent.
inline void MeasureRealtime(benchmark::State& state, const char* figure, KazoPlayer& player) {
    fixtures::Sound sound = fixtures::Render(player, player.GetSampleRate());
    for (auto _ : state)
        sound = fixtures::Render(player, player.GetSampleRate());
    if (fixtures::Peak(sound) == 0)
        state.SkipWithError("The track is silent.");
    else
        state.counters[figure] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace kazo::bench
