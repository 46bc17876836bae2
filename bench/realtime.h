// How many times faster than real time a player renders.
#pragma once

#include "fixtures/sound.h"
#include "in_kazo_framework/kazo_player.h"

#include <benchmark/benchmark.h>

namespace kazo::bench {

// `player` is loaded and plays infinitely. An iteration is one second of sound, which must keep sounding: the last
// second is to be at least half as loud as the first.
inline void MeasureRealtime(benchmark::State& state, const char* figure, KazoPlayer& player) {
    fixtures::Sound sound = fixtures::Render(player, player.GetSampleRate());
    const auto firstPeak = fixtures::Peak(sound);
    for (auto _ : state)
        sound = fixtures::Render(player, player.GetSampleRate());
    if (firstPeak == 0 || fixtures::Peak(sound) < firstPeak / 2)
        state.SkipWithError("The track falls silent.");
    else
        state.counters[figure] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace kazo::bench
