// The hardware's half of a channel: from registers to samples.

#include "in_vindle/sequencer/channel.h"

#include "common/bits.h"

namespace kazo::ncsf {
namespace {

constexpr s16 toneLevel = 32767;

// Duty d is high for the last d + 1 of eight steps, except that duty 7 is never high.
constexpr auto dutyTable = [] {
    std::array<std::array<s16, 8>, 8> table{};
    for (std::size_t duty = 0; duty < 8; ++duty) {
        for (std::size_t step = 0; step < 8; ++step)
            table[duty][step] = duty != 7 && step + duty >= 7 ? toneLevel : -toneLevel;
    }
    return table;
}();

constexpr u16 noiseTaps = 0x6000;

// A tone has no end to wrap at, so its position is set back by a whole number of periods long before it could overflow.
constexpr u32 toneSetback = 1 << 29;

// The history is filled this many samples ahead of the position. That is two more than the ring has room for: the taps
// lag two samples behind, and the two outermost ones, which only the sinc filter reads, hold the newest samples.
constexpr u32 lookAhead = 9;

// Converting through a signed integer is a single instruction in 32-bit code too.
u32 WholePart(double position) {
    return static_cast<s32>(position);
}

} // namespace

inline bool Channel::Loops() const {
    return control.repeatMode == RepeatMode::Loop && loopLength != 0;
}

// Beyond the end of a wave that does not loop, the number stays as it is.
inline u32 Channel::WrapIntoLoop(u32 sample) const {
    return sample >= totalLength && Loops() ? loopStart + (sample - loopStart) % loopLength : sample;
}

inline void Channel::PushHistory(s16 sample) {
    history[historyWrite] = history[historyWrite + ringSize] = sample;
    historyWrite = (historyWrite + 1) % ringSize;
}

void Channel::StartHistory() {
    history = {};
    historyWrite = historyRead = 0;
    for (u32 i = 0; i < lookAhead; ++i)
        PushHistory(source[0]);
    for (u32 i = 0; i < lookAhead && WrapIntoLoop(i) < totalLength; ++i)
        PushHistory(source[WrapIntoLoop(i)]);
}

inline void Channel::AdvanceHistory(u32 from, u32 to) {
    const u32 end = WrapIntoLoop(to + lookAhead);
    for (u32 sample = WrapIntoLoop(from + lookAhead); sample != end; sample = WrapIntoLoop(sample + 1)) {
        historyRead = (historyRead + 1) % ringSize;
        PushHistory(source[std::min(sample, totalLength - 1)]);
    }
}

[[gnu::always_inline]] inline void Channel::AdvancePosition() {
    const double previous = position;
    position += increment;

    if (control.format == WaveFormat::Psg) {
        if (position >= 2.0 * toneSetback) {
            position -= toneSetback;
            noiseLastStep -= toneSetback;
        }
        return;
    }

    if (previous >= 0)
        AdvanceHistory(WholePart(previous), WholePart(position));
    else if (position < 0)
        return;
    else if (totalLength != 0)
        StartHistory();

    if (const u32 sample = WholePart(position); sample >= totalLength) {
        if (Loops())
            position -= sample - WrapIntoLoop(sample);
        else
            Kill();
    }
}

s32 Channel::RenderTone() {
    const u32 step = WholePart(position);
    if (index < firstSquareChannel)
        return 0;
    if (index < firstNoiseChannel)
        return dutyTable[control.duty][step % 8];

    for (; noiseLastStep < step; ++noiseLastStep) {
        const bool carry = bit<0>(noiseState);
        noiseState = (noiseState >> 1) ^ (carry ? noiseTaps : 0);
        noiseOutput = carry ? -toneLevel : toneLevel;
    }
    noiseLastStep = step;
    return noiseOutput;
}

template <Interpolation interpolation>
inline s32 Channel::Interpolate() const {
    const Taps taps{&history[historyRead]};
    const double fraction = position - static_cast<s32>(position);
    if constexpr (interpolation == Interpolation::Linear)
        return static_cast<s32>(InterpolateLinear(taps, fraction));
    else if constexpr (interpolation == Interpolation::Lagrange4)
        return static_cast<s32>(InterpolateLagrange4(taps, fraction));
    else if constexpr (interpolation == Interpolation::Lagrange6)
        return static_cast<s32>(InterpolateLagrange6(taps, fraction));
    else
        return static_cast<s32>(sincFilter->Interpolate(taps, fraction, increment));
}

template <Interpolation interpolation>
inline s32 Channel::RenderSample() {
    if (position < 0)
        return 0;
    if (control.format == WaveFormat::Psg)
        return RenderTone();
    if constexpr (interpolation == Interpolation::None)
        return source[WholePart(position)];
    else
        return Interpolate<interpolation>();
}

template <Interpolation interpolation>
void Channel::MixAs(std::span<s32> mix, bool muted) {
    const s32 volume = muted ? 0 : Gain(control.volumeMultiplier);
    const unsigned shift = 7 + control.ShiftBits();
    const s32 left = Gain(127 - control.panning);
    const s32 right = Gain(control.panning);

    for (std::size_t i = 0; i < mix.size(); i += 2) {
        const s32 sample = (RenderSample<interpolation>() * volume) >> shift;
        AdvancePosition();
        // The frame that runs off the end of a wave is silent already.
        if (state == ChannelState::None)
            return;
        mix[i] += (sample * left) >> 7;
        mix[i + 1] += (sample * right) >> 7;
    }
}

void Channel::Mix(std::span<s32> mix, Interpolation interpolation, bool muted) {
    if (state == ChannelState::None)
        return;
    switch (interpolation) {
    case Interpolation::None: return MixAs<Interpolation::None>(mix, muted);
    case Interpolation::Linear: return MixAs<Interpolation::Linear>(mix, muted);
    case Interpolation::Lagrange6: return MixAs<Interpolation::Lagrange6>(mix, muted);
    case Interpolation::Sinc: return MixAs<Interpolation::Sinc>(mix, muted);
    default: return MixAs<Interpolation::Lagrange4>(mix, muted);
    }
}

} // namespace kazo::ncsf
