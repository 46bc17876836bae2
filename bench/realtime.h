// How many times faster than real time a player renders.
#pragma once

#include "fixtures/sound.h"
#include "in_kazo_framework/kazo_player.h"

#include <benchmark/benchmark.h>

namespace kazo::bench {

// A figure counts only while the sound it measures keeps sounding: its last second at least half as loud as its first.
inline bool FallsSilent(const fixtures::Sound& first, const fixtures::Sound& last) {
    const int firstPeak = fixtures::Peak(first);
    return firstPeak == 0 || fixtures::Peak(last) < firstPeak / 2;
}

// `player` is loaded and plays infinitely. An iteration is one second of sound.
inline void MeasureRealtime(benchmark::State& state, const char* figure, KazoPlayer& player) {
    const fixtures::Sound first = fixtures::Render(player, player.GetSampleRate());
    fixtures::Sound sound = first;
    for (auto _ : state)
        sound = fixtures::Render(player, player.GetSampleRate());
    if (FallsSilent(first, sound))
        state.SkipWithError("The track falls silent.");
    else
        state.counters[figure] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace kazo::bench
