#include "in_kestan/apu/hermite_ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kazo::snes {
namespace {

// The weights of the curve through h[1] at 0 and h[2] at 1, with the slopes of the neighbouring chords, at `mu`; both
// channels of a frame share them.
struct HermiteWeights {
    explicit HermiteWeights(float mu) {
        const float mu2 = mu * mu;
        const float mu3 = mu2 * mu;
        a0 = 2 * mu3 - 3 * mu2 + 1;
        a1 = mu3 - 2 * mu2 + mu;
        a2 = mu3 - mu2;
        a3 = 3 * mu2 - 2 * mu3;
    }

    float a0, a1, a2, a3;
};

// The points and slopes of one channel's curve between two input frames, which stay while several output frames fall
// there. Half a difference of two 16-bit samples is exact in a float, as it would be in a double.
struct HermiteCurve {
    explicit HermiteCurve(const s32 (&h)[4])
        : h1(static_cast<float>(h[1])), h2(static_cast<float>(h[2])), m0(static_cast<float>(h[2] - h[0]) * 0.5f),
          m1(static_cast<float>(h[3] - h[1]) * 0.5f) {}

    // Truncated toward zero; clamping before the truncation gives what clamping after it would.
    s16 operator()(const HermiteWeights& w) const {
        const float value = w.a0 * h1 + w.a1 * m0 + w.a2 * m1 + w.a3 * h2;
        return static_cast<s16>(std::clamp(value, -32768.0f, 32767.0f));
    }

    float h1, h2, m0, m1;
};

void shiftIn(s32 (&h)[4], s32 sample) {
    h[0] = h[1];
    h[1] = h[2];
    h[2] = h[3];
    h[3] = sample;
}

} // namespace

HermiteRing::HermiteRing(s32 values) : capacity(values), samples(std::make_unique<s16[]>(values)) {}

void HermiteRing::clear() {
    fill = 0;
    start = 0;
    std::fill_n(samples.get(), capacity, s16{0});
    frac = 0.0f;
    std::fill(std::begin(histLeft), std::end(histLeft), 0);
    std::fill(std::begin(histRight), std::end(histRight), 0);
}

bool HermiteRing::unity() const {
    constexpr float epsilon = 1.1920929e-07f;
    const float distance = std::fabs(step - 1.0f);
    return distance <= epsilon * std::fabs(step) && distance <= epsilon;
}

s32 HermiteRing::available() const {
    if (unity())
        return fill;
    return static_cast<s32>((static_cast<float>(fill >> 1) - frac) / step) * 2;
}

void HermiteRing::read(s16* dest, s32 count) {
    if (unity()) {
        if (fill < count)
            return;
        const s32 first = std::min(count, capacity - start);
        std::memcpy(dest, &samples[start], first * sizeof(s16));
        std::memcpy(dest + first, &samples[0], (count - first) * sizeof(s16));
        fill -= count;
        start = (start + count) % capacity;
        return;
    }
    for (s32 o = 0; o + 1 < count && fill > 0;) {
        // The pair at `start` joins the histories only once the position passes it.
        const s16 left = samples[start];
        const s16 right = samples[start + 1];
        const HermiteCurve curveLeft(histLeft), curveRight(histRight);
        for (; frac <= 1.0f && o + 1 < count; o += 2, frac += step) {
            const HermiteWeights weights(frac);
            dest[o] = curveLeft(weights);
            dest[o + 1] = curveRight(weights);
        }
        if (frac > 1.0f) {
            shiftIn(histLeft, left);
            shiftIn(histRight, right);
            frac -= 1.0f;
            start += 2;
            if (start == capacity)
                start = 0;
            fill -= 2;
        }
    }
}

} // namespace kazo::snes
