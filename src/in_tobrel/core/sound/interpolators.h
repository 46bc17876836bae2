// The ways of finding a value between two samples. The hardware has none: it holds each sample until the next.
#pragma once

#include "common/types.h"

#include <array>
#include <cmath>
#include <numbers>

namespace kazo::nds {

class SampleCacheEntry;

class IInterpolator {
public:
    virtual ~IInterpolator() = default;

    // `position` is not negative.
    virtual s32 interpolate(SampleCacheEntry& data, double position) const = 0;
};

// Each way is also a static `at`, which the mixer calls directly for the setting in force. `Samples` is
// SampleCacheEntry, which gives its values by index.

class LinearInterpolator final : public IInterpolator {
public:
    s32 interpolate(SampleCacheEntry& data, double position) const override;

    template <typename Samples>
    static s32 at(Samples& data, double position);
};

// Joins two samples with half a period of a cosine.
class CosineInterpolator final : public IInterpolator {
public:
    s32 interpolate(SampleCacheEntry& data, double position) const override;

    template <typename Samples>
    static s32 at(Samples& data, double position);

    // Starts loading the weight for `position`, which is not negative, well before `at` needs it.
    static void prefetch(double position) { __builtin_prefetch(&weights[weightIndex(position)]); }

private:
    static constexpr u32 resolution = 8192;

    // Scaling by a power of two is exact, so the low bits of the scaled position are those of the scaled fraction.
    static u32 weightIndex(double position) {
        return static_cast<u32>(static_cast<s64>(position * resolution)) % resolution;
    }

    static inline const std::array<double, resolution> weights = [] {
        std::array<double, resolution> table;
        for (u32 k = 0; k < resolution; ++k)
            table[k] = (1 - std::cos(k * std::numbers::pi / resolution)) * 0.5;
        return table;
    }();
};

// Holds peaks and troughs, which keeps the edge of square-like waves, and is about linear elsewhere.
class SharpIInterpolator final : public IInterpolator {
public:
    s32 interpolate(SampleCacheEntry& data, double position) const override;

    template <typename Samples>
    static s32 at(Samples& data, double position);
};

// The values of the setting, which index spuInterpolators.
enum Interpolation : u32 { interpolationNone, interpolationLinear, interpolationCosine, interpolationSharp };

// The first is null.
extern const std::array<const IInterpolator*, 4> spuInterpolators;

// A setting that names none counts as Cosine, the default.
inline Interpolation spu_interpolationFor(u32 setting) {
    return setting < spuInterpolators.size() ? static_cast<Interpolation>(setting) : interpolationCosine;
}

namespace interpolation {

// The two samples that a position lies between.
template <typename Samples>
struct Interval {
    Interval(Samples& data, double position)
        : index(static_cast<s32>(position)), fraction(position - index), from(data[index]), to(data[index + 1]) {}

    s32 linear() const { return static_cast<s32>(from * (1 - fraction) + to * fraction); }

    s32 index;
    double fraction;
    s32 from;
    s32 to;
};

} // namespace interpolation

template <typename Samples>
s32 LinearInterpolator::at(Samples& data, double position) {
    return interpolation::Interval(data, position).linear();
}

template <typename Samples>
s32 CosineInterpolator::at(Samples& data, double position) {
    const auto index = static_cast<s32>(position);
    const s32 from = data[index];
    const s32 to = data[index + 1];
    return static_cast<s32>(from + (to - from) * weights[weightIndex(position)]);
}

template <typename Samples>
s32 SharpIInterpolator::at(Samples& data, double position) {
    const interpolation::Interval between(data, position);
    if (position <= Samples::reach)
        return between.linear();

    const s32 previous = data[between.index - 1];
    if ((between.from >= between.to) == (between.from >= previous))
        return between.from;
    // A neighbour that is a peak or a trough is no guide to the slope.
    if ((between.to > data[between.index + 2]) == (between.to > between.from) ||
        (previous > data[between.index - 2]) == (previous > between.from))
        return between.linear();

    const double slope =
        (between.from - previous) * (1 - between.fraction) + (between.to - between.from) * between.fraction;
    const double weight = between.fraction + 1;
    const auto projected = static_cast<s32>((1 - weight) * previous + weight * between.to);
    const auto result = static_cast<s32>((slope + projected) / 3.0);
    return (previous <= result) == (result <= between.to) ? result : between.linear();
}

} // namespace kazo::nds
