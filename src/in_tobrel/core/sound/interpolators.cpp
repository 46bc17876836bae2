#include "in_tobrel/core/sound/interpolators.h"

#include "in_tobrel/core/sound/sample_cache.h"

#include <cmath>
#include <numbers>

namespace kazo::nds {
namespace {

// The two samples that a position lies between.
struct Interval {
    Interval(SampleCacheEntry& data, double position)
        : index(static_cast<s32>(position)), fraction(position - index), from(data[index]), to(data[index + 1]) {}

    s32 linear() const { return static_cast<s32>(from * (1 - fraction) + to * fraction); }

    s32 index;
    double fraction;
    s32 from;
    s32 to;
};

const LinearInterpolator spu_linearInterpolator;
const CosineInterpolator spu_cosineInterpolator;
const SharpIInterpolator spu_sharpInterpolator;

} // namespace

const std::array<const IInterpolator*, 4> spuInterpolators = {nullptr, &spu_linearInterpolator, &spu_cosineInterpolator,
                                                              &spu_sharpInterpolator};

s32 LinearInterpolator::interpolate(SampleCacheEntry& data, double position) const {
    return Interval(data, position).linear();
}

CosineInterpolator::CosineInterpolator() {
    for (u32 k = 0; k < resolution; ++k)
        weights[k] = (1 - std::cos(k * std::numbers::pi / resolution)) * 0.5;
}

s32 CosineInterpolator::interpolate(SampleCacheEntry& data, double position) const {
    const auto index = static_cast<s32>(position);
    const s32 from = data[index];
    const s32 to = data[index + 1];
    // Scaling by a power of two is exact, so the low bits of the scaled position are those of the scaled fraction.
    const u32 k = static_cast<u32>(static_cast<s64>(position * resolution)) % resolution;
    return static_cast<s32>(from + (to - from) * weights[k]);
}

s32 SharpIInterpolator::interpolate(SampleCacheEntry& data, double position) const {
    const Interval at(data, position);
    if (position <= SampleCacheEntry::reach)
        return at.linear();

    const s32 previous = data[at.index - 1];
    if ((at.from >= at.to) == (at.from >= previous))
        return at.from;
    // A neighbour that is a peak or a trough is no guide to the slope.
    if ((at.to > data[at.index + 2]) == (at.to > at.from) || (previous > data[at.index - 2]) == (previous > at.from))
        return at.linear();

    const double slope = (at.from - previous) * (1 - at.fraction) + (at.to - at.from) * at.fraction;
    const double weight = at.fraction + 1;
    const auto projected = static_cast<s32>((1 - weight) * previous + weight * at.to);
    const auto result = static_cast<s32>((slope + projected) / 3.0);
    return (previous <= result) == (result <= at.to) ? result : at.linear();
}

} // namespace kazo::nds
