#include "in_vindle/sequencer/interpolation.h"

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

// The weights of tap 0 and those before it, and of tap 1 and those after it. The order of the sums decides how the
// result rounds.
struct Kernel {
    double Weight(int tap) const { return tap <= 0 ? before[-tap] : after[tap - 1]; }

    [[gnu::always_inline]] double Apply(Taps h) const {
        double sum = 0;
#pragma GCC unroll 16
        for (int tap = Taps::first; tap <= Taps::last; ++tap)
            sum += h(tap) * Weight(tap);
        return sum;
    }

    [[gnu::always_inline]] double TotalWeight() const {
        double sum = 0;
#pragma GCC unroll 16
        for (int tap = Taps::last; tap >= Taps::first; --tap)
            sum += Weight(tap);
        return sum;
    }

    const std::array<double, reach>& before;
    const std::array<double, reach>& after;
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
        openTotalWeight[phase] = Kernel{openKernel[phase], openKernel[resolution - phase]}.TotalWeight();
}

double SincFilter::Interpolate(Taps h, double fraction, double increment) const {
    const int phase = static_cast<int>(fraction * resolution);
    if (increment <= 1)
        return Kernel{openKernel[phase], openKernel[resolution - phase]}.Apply(h) / openTotalWeight[phase];

    // The sinc is stretched, and the window stays.
    const std::size_t stride = static_cast<int>(resolution / increment);
    const std::size_t offset = stride * phase / resolution;
    Side before, after;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < reach; ++i) {
        before[i] = windowTable[phase][i] * sincTable[i * stride + offset];
        after[i] = windowTable[resolution - phase][i] * sincTable[(i + 1) * stride - offset];
    }
    const Kernel kernel{before, after};
    return kernel.Apply(h) / kernel.TotalWeight();
}

} // namespace kazo::ncsf
