// The ways of finding a value between two samples. The hardware has none: it holds each sample until the next.
#pragma once

#include "common/types.h"

#include <array>

namespace kazo::nds {

class SampleCacheEntry;

class IInterpolator {
public:
    virtual ~IInterpolator() = default;

    // `position` is not negative.
    virtual s32 interpolate(SampleCacheEntry& data, double position) const = 0;
};

class LinearInterpolator final : public IInterpolator {
public:
    s32 interpolate(SampleCacheEntry& data, double position) const override;
};

// Joins two samples with half a period of a cosine.
class CosineInterpolator final : public IInterpolator {
public:
    CosineInterpolator();
    s32 interpolate(SampleCacheEntry& data, double position) const override;

private:
    static constexpr u32 resolution = 8192;
    std::array<double, resolution> weights;
};

// Holds peaks and troughs, which keeps the edge of square-like waves, and is about linear elsewhere.
class SharpIInterpolator final : public IInterpolator {
public:
    s32 interpolate(SampleCacheEntry& data, double position) const override;
};

// The values of the setting, which index spuInterpolators.
enum Interpolation : u32 { interpolationNone, interpolationLinear, interpolationCosine, interpolationSharp };

// The first is null.
extern const std::array<const IInterpolator*, 4> spuInterpolators;

// A setting that names none counts as Cosine, the default.
inline const IInterpolator* spu_interpolatorFor(u32 setting) {
    return spuInterpolators[setting < spuInterpolators.size() ? setting : interpolationCosine];
}

} // namespace kazo::nds
