#include "in_vindle/sequencer/interpolation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kazo::ncsf {
namespace {

using std::numbers::pi;

constexpr int reach = Taps::last;

double Sinc(double x) {
    if (x == 0)
        return 1;
    return x < reach ? std::sin(pi * x) / (pi * x) : 0;
}

double NuttallWindow(double x) {
    return std::cos(pi * x / reach) * 0.5 + 0.40897 + std::cos(2 * pi * x / reach) * 0.09103;
}

// Two doubles in one register. Each lane rounds exactly as a lone double does, in SSE2 too.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));

// The weights of tap 0 and those before it, and of tap 1 and those after it. The order of the sums decides how the
// result rounds.
template <typename Value>
struct Kernel {
    Value Weight(int tap) const { return tap <= 0 ? before[-tap] : after[tap - 1]; }

    // `h`(tap) is the sample at a tap. Each sum starts from its first term rather than from 0, which is one addition
    // less on the chain, and gives the same sum but for the sign of a sum that is 0.
    [[gnu::always_inline]] Value Apply(auto h) const {
        Value sum = h(Taps::first) * Weight(Taps::first);
#pragma GCC unroll 16
        for (int tap = Taps::first + 1; tap <= Taps::last; ++tap)
            sum += h(tap) * Weight(tap);
        return sum;
    }

    [[gnu::always_inline]] Value TotalWeight() const {
        Value sum = Weight(Taps::last);
#pragma GCC unroll 16
        for (int tap = Taps::last - 1; tap >= Taps::first; --tap)
            sum += Weight(tap);
        return sum;
    }

    std::array<Value, reach> before;
    std::array<Value, reach> after;
};

} // namespace

const SincFilter& SincFilter::Instance() {
    static const SincFilter filter;
    return filter;
}

SincFilter::SincFilter() {
    for (std::size_t distance = 0; distance < sincTable.size(); ++distance)
        sincTable[distance] = Sinc(static_cast<double>(distance) / resolution);
    for (int nearest = 0; nearest <= resolution; ++nearest) {
        for (int i = 0; i < reach; ++i) {
            const int distance = nearest + i * resolution;
            windowTable[nearest][i] = NuttallWindow(static_cast<double>(distance) / resolution);
            openKernel[nearest][i] = windowTable[nearest][i] * sincTable[distance];
        }
    }
    for (int phase = 0; phase < resolution; ++phase)
        openTotalWeight[phase] = Kernel<double>{openKernel[phase], openKernel[resolution - phase]}.TotalWeight();
}

SincFilter::Stretch SincFilter::StretchFor(double increment) {
    if (increment <= 1)
        return {.closed = false, .stride = resolution};
    return {.closed = true, .stride = static_cast<std::size_t>(static_cast<int>(resolution / increment))};
}

double SincFilter::Interpolate(Taps h, double fraction, double increment) const {
    return Interpolate({h, h}, {fraction, fraction}, StretchFor(increment))[0];
}

std::array<double, 2> SincFilter::Interpolate(std::array<Taps, 2> h, std::array<double, 2> fraction,
                                              Stretch stretch) const {
    return stretch.closed ? InterpolatePair<true>(h, fraction, stretch) : InterpolatePair<false>(h, fraction, stretch);
}

void SincFilter::Interpolate(std::span<const RunTaps> h, std::span<const double> fraction, Stretch stretch,
                             std::span<double> points) const {
    // The filter is open or closed for the whole run, so each has a loop of its own.
    const auto run = [&]<bool closed> {
        // The tables are larger than the cache. Each point's rows are asked for before the filter reaches the first
        // point, so that their misses overlap. The stretched sinc's reads are left to come as they do: asking for all
        // sixteen costs more than they wait.
        for (const double pointFraction : fraction) {
            const std::size_t phase = PhaseOf(pointFraction);
            if constexpr (closed) {
                __builtin_prefetch(&windowTable[phase]);
                __builtin_prefetch(&windowTable[resolution - phase]);
            } else {
                __builtin_prefetch(&openKernel[phase]);
                __builtin_prefetch(&openKernel[resolution - phase]);
                __builtin_prefetch(&openTotalWeight[phase]);
            }
        }
        std::size_t i = 0;
        for (; i + 1 < h.size(); i += 2) {
            const auto pair =
                InterpolatePair<closed>(std::array{h[i], h[i + 1]}, {fraction[i], fraction[i + 1]}, stretch);
            points[i] = pair[0];
            points[i + 1] = pair[1];
        }
        // A lone last point is filtered beside itself.
        if (i < h.size())
            points[i] = InterpolatePair<closed>(std::array{h[i], h[i]}, {fraction[i], fraction[i]}, stretch)[0];
    };
    if (stretch.closed)
        run.template operator()<true>();
    else
        run.template operator()<false>();
}

template <bool closed, typename Samples>
[[gnu::always_inline]] inline std::array<double, 2>
SincFilter::InterpolatePair(std::array<Samples, 2> h, std::array<double, 2> fraction, Stretch stretch) const {
    const std::array phase = {PhaseOf(fraction[0]), PhaseOf(fraction[1])};
    Kernel<Lanes> kernel;
    Lanes totalWeight;
    if constexpr (!closed) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < reach; ++i) {
            kernel.before[i] = Lanes{openKernel[phase[0]][i], openKernel[phase[1]][i]};
            kernel.after[i] = Lanes{openKernel[resolution - phase[0]][i], openKernel[resolution - phase[1]][i]};
        }
        totalWeight = Lanes{openTotalWeight[phase[0]], openTotalWeight[phase[1]]};
    } else {
        // The sinc is stretched, and the window stays.
        std::size_t stride = stretch.stride;
        // Tap i before the point reads the sinc at offset + i * stride, tap i after it at stride - offset + i * stride:
        // a row for each lane and side, all four read at one index that steps. Left to itself the compiler steps four
        // indexes, or works out the stride's multiples once for all pairs and spills them. Empty statements of
        // assembly hide the stride from one pair to the next, and each step of the index, so it cannot.
        asm volatile("" : "+r"(stride));
        const std::array<std::size_t, 2> offset = {stride * phase[0] / resolution, stride * phase[1] / resolution};
        const std::array before = {&sincTable[offset[0]], &sincTable[offset[1]]};
        const std::array after = {&sincTable[stride - offset[0]], &sincTable[stride - offset[1]]};
        std::size_t at = 0;
#pragma GCC unroll 8
        for (std::size_t i = 0; i < reach; ++i) {
            kernel.before[i] =
                Lanes{windowTable[phase[0]][i], windowTable[phase[1]][i]} * Lanes{before[0][at], before[1][at]};
            kernel.after[i] = Lanes{windowTable[resolution - phase[0]][i], windowTable[resolution - phase[1]][i]} *
                              Lanes{after[0][at], after[1][at]};
            at += stride;
            asm("" : "+r"(at));
        }
        totalWeight = kernel.TotalWeight();
    }
    const Lanes result = kernel.Apply([&](int tap) { return Lanes{h[0](tap), h[1](tap)}; }) / totalWeight;
    return {result[0], result[1]};
}

} // namespace kazo::ncsf
