/*
 * Makes one shared object of each interpolator, which can be const as none has state of its own,
 * and forwards the virtual calls to the static templates.
 */
#include "in_tobrel/core/sound/interpolators.h"

#include "in_tobrel/core/sound/sample_cache.h"

namespace kazo::nds {
namespace {

const LinearInterpolator spu_linearInterpolator;
const CosineInterpolator spu_cosineInterpolator;
const SharpIInterpolator spu_sharpInterpolator;

} // namespace

// The order has to match the Interpolation enum, whose values index this table. The null entry
// makes sampleAt round the position down.
const std::array<const IInterpolator*, 4> spuInterpolators = {nullptr, &spu_linearInterpolator, &spu_cosineInterpolator,
                                                              &spu_sharpInterpolator};

s32 LinearInterpolator::interpolate(SampleCacheEntry& data, double position) const {
    return at(data, position);
}

s32 CosineInterpolator::interpolate(SampleCacheEntry& data, double position) const {
    return at(data, position);
}

s32 SharpIInterpolator::interpolate(SampleCacheEntry& data, double position) const {
    return at(data, position);
}

} // namespace kazo::nds
