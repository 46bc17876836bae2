// The ways to read a wave between its samples. The DS itself has only the first.
#pragma once

#include "common/types.h"

#include <array>
#include <span>

namespace kazo::ncsf {

// The values are stored in the INI file. Any other acts as Lagrange4.
enum class Interpolation : u32 { None, Linear, Lagrange4, Lagrange6, Sinc };

// Sixteen samples in a row, numbered -7 to 8. The point to be read lies a fraction of the way from 0 to 1.
struct Taps {
    static constexpr int first = -7;
    static constexpr int last = 8;
    static constexpr std::size_t count = last - first + 1;

    double operator()(int tap) const { return samples[tap - first]; }

    const double* samples;
};

// The same sixteen as a run of a wave holds them: -5 to 8 in a row, then -7 and -6.
struct RunTaps {
    static constexpr int first = -5;

    double operator()(int tap) const { return samples[(tap - first + Taps::count) % Taps::count]; }

    const double* samples;
};

inline double InterpolateLinear(Taps h, double fraction) {
    return h(0) + (h(1) - h(0)) * fraction;
}

inline double InterpolateLagrange4(Taps h, double fraction) {
    const double c3 = (h(0) - h(1)) * (1.0 / 2) + (h(2) - h(-1)) * (1.0 / 6);
    const double c2 = (h(1) + h(-1)) * (1.0 / 2) - h(0);
    const double c1 = h(1) - h(-1) * (1.0 / 3) - h(0) * (1.0 / 2) - h(2) * (1.0 / 6);
    return ((c3 * fraction + c2) * fraction + c1) * fraction + h(0);
}

// Around the midpoint the polynomial falls into an even and an odd part.
inline double InterpolateLagrange6(Taps h, double fraction) {
    const double t = fraction - 0.5;
    const double e1 = h(0) + h(1), e2 = h(-1) + h(2), e3 = h(-2) + h(3);
    const double o1 = h(0) - h(1), o2 = h(-1) - h(2), o3 = h(-2) - h(3);
    const double c5 = o2 * (1.0 / 24) - o1 * (1.0 / 12) - o3 * (1.0 / 120);
    const double c4 = e3 * (1.0 / 48) - e2 * (1.0 / 16) + e1 * (1.0 / 24);
    const double c3 = o3 * (1.0 / 48) - o2 * (13.0 / 48) + o1 * (17.0 / 24);
    const double c2 = e2 * (13.0 / 32) - e1 * (17.0 / 48) - e3 * (5.0 / 96);
    const double c1 = o2 * (25.0 / 384) - o1 * (75.0 / 64) - o3 * (3.0 / 640);
    const double c0 = e3 * (3.0 / 256) - e2 * (25.0 / 256) + e1 * (75.0 / 128);
    return ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0;
}

// A sinc under a three-term Nuttall window, over all 16 taps. Its tables are built once, for the whole process.
class SincFilter {
public:
    static const SincFilter& Instance();

    // How the filter reads its tables at one increment, worked out once for a run of frames. With an increment above
    // 1 the wave is faster than the output, and the filter closes to keep aliases out.
    struct Stretch {
        bool closed;
        std::size_t stride; // Table entries from one tap to the next.
    };
    static Stretch StretchFor(double increment);

    double Interpolate(Taps h, double fraction, double increment) const;
    // Two points of one wave at once, each exactly as Interpolate gives it. A point costs two long chains of sums,
    // which cannot be reordered without changing how they round; two lanes of one vector share a chain.
    std::array<double, 2> Interpolate(std::array<Taps, 2> h, std::array<double, 2> fraction, Stretch stretch) const;
    // A run of points at one increment, into `points`, which has room for as many as `h`.
    void Interpolate(std::span<const RunTaps> h, std::span<const double> fraction, Stretch stretch,
                     std::span<double> points) const;

private:
    static constexpr int resolution = 8192; // Table entries from one tap to the next.
    static constexpr int reach = Taps::last;

    // The entries for the eight taps on one side, nearest first. They fill one cache line; in a table by distance they
    // would lie 64 KiB apart, and evict each other.
    struct alignas(64) Side : std::array<double, reach> {};

    SincFilter();

    // The entry at or below a fraction of the way from one tap to the next. Converting through a signed integer of
    // the width of a pointer is a single instruction, and the result needs no widening to index a table.
    static std::size_t PhaseOf(double fraction) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fraction * resolution));
    }

    template <bool closed, typename Samples>
    [[gnu::always_inline]] std::array<double, 2> InterpolatePair(std::array<Samples, 2> h,
                                                                 std::array<double, 2> fraction, Stretch stretch) const;

    std::array<double, reach * resolution + 1> sincTable; // By distance.
    // By the distance of the nearest tap.
    std::array<Side, resolution + 1> windowTable;
    std::array<Side, resolution + 1> openKernel; // The product of the two, for a filter that is not closed.
    std::array<double, resolution> openTotalWeight;
};

} // namespace kazo::ncsf
