// The hardware's half of a channel: from registers to samples.

#include "in_vindle/sequencer/channel.h"

#include "common/bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// A run of the sinc filter takes this many of the wave's samples in a row at most, and reads a few more than the
// steps would reach, since the position rounds as it goes.
constexpr u32 runSamples = 256;
constexpr u32 runSpare = 3;

// Frames that the sinc filter takes at once. Their positions are worked out in pairs.
constexpr std::size_t sincBatch = 64;
static_assert(sincBatch % 2 == 0);

// Converting through a signed integer is a single instruction in 32-bit code too.
u32 WholePart(double position) {
    return static_cast<s32>(position);
}

double Fraction(double position) {
    return position - static_cast<s32>(position);
}

// Two positions, and their whole parts.
using Positions = double __attribute__((vector_size(2 * sizeof(double))));
using Wholes = s32 __attribute__((vector_size(2 * sizeof(s32))));

// Converts samples eight at a time, in vector registers.
void ConvertSamples(const s16* from, u32 count, double* to) {
    using Block = s16 __attribute__((vector_size(8 * sizeof(s16))));
    using Words = s32 __attribute__((vector_size(4 * sizeof(s32))));
    using Values = double __attribute__((vector_size(4 * sizeof(double))));
    u32 i = 0;
    for (; i + 8 <= count; i += 8) {
        Block block;
        std::memcpy(&block, from + i, sizeof block);
        // Each sample fills both halves of a word, and the shift takes the upper one down with its sign.
        const Values low = __builtin_convertvector(
            std::bit_cast<Words>(__builtin_shufflevector(block, block, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16, Values);
        const Values high = __builtin_convertvector(
            std::bit_cast<Words>(__builtin_shufflevector(block, block, 4, 4, 5, 5, 6, 6, 7, 7)) >> 16, Values);
        std::memcpy(to + i, &low, sizeof low);
        std::memcpy(to + i + 4, &high, sizeof high);
    }
    for (; i < count; ++i)
        to[i] = from[i];
}

} // namespace

inline bool Channel::Loops() const {
    return control.repeatMode == RepeatMode::Loop && loopLength != 0;
}

// Beyond the end of a wave that does not loop, the number stays as it is.
inline u32 Channel::WrapIntoLoop(u32 sample) const {
    return sample >= totalLength && Loops() ? loopStart + (sample - loopStart) % loopLength : sample;
}

// Writes `sample` at `slot`, and moves the slot on.
inline void Channel::PushHistory(u32& slot, s16 sample) {
    history[slot] = history[slot + ringSize] = sample;
    slot = (slot + 1) % ringSize;
}

// Fills the history for a wave's first sample, which is read at slot 0. Returns the slot to write next.
u32 Channel::StartHistory() {
    history = {};
    u32 slot = 0;
    for (u32 i = 0; i < lookAhead; ++i)
        PushHistory(slot, source[0]);
    for (u32 i = 0; i < lookAhead && WrapIntoLoop(i) < totalLength; ++i)
        PushHistory(slot, source[WrapIntoLoop(i)]);
    return slot;
}

[[gnu::always_inline]] inline void Channel::AdvanceHistory(Cursor& cursor, u32 from, u32 to) {
    const u32 end = WrapIntoLoop(to + lookAhead);
    for (u32 sample = WrapIntoLoop(from + lookAhead); sample != end; sample = WrapIntoLoop(sample + 1)) {
        cursor.historyRead = (cursor.historyRead + 1) % ringSize;
        PushHistory(cursor.historyWrite, source[std::min(sample, totalLength - 1)]);
    }
}

// False once the wave has ended, and the channel with it.
[[gnu::always_inline]] inline bool Channel::AdvancePosition(Cursor& cursor) {
    const double previous = cursor.position;
    cursor.position += increment;

    if (previous >= 0)
        AdvanceHistory(cursor, WholePart(previous), WholePart(cursor.position));
    else if (cursor.position < 0)
        return true;
    else if (totalLength != 0) {
        cursor.historyRead = 0;
        cursor.historyWrite = StartHistory();
    }

    if (const u32 sample = WholePart(cursor.position); sample >= totalLength) {
        if (!Loops()) {
            Kill();
            return false;
        }
        cursor.position -= sample - WrapIntoLoop(sample);
    }
    return true;
}

// How many frames the position can advance from here before a sample that it or the history reaches wraps or ends
// the wave. One frame is spared, since the position is a running sum and rounds as it goes.
inline std::size_t Channel::FramesBeforeEdge(const Cursor& cursor) const {
    if (cursor.position < 0)
        return 0;
    const double frames = (static_cast<double>(totalLength) - lookAhead - cursor.position) / increment - 1;
    return frames >= 1 ? static_cast<std::size_t>(std::min(frames, 1e9)) : 0;
}

// AdvancePosition short of the edge, where the history takes the wave's samples in a row.
[[gnu::always_inline]] inline void Channel::AdvanceBeforeEdge(Cursor& cursor, double step) {
    const u32 from = WholePart(cursor.position);
    cursor.position += step;
    const u32 to = WholePart(cursor.position);
    for (u32 sample = from + lookAhead; sample != to + lookAhead; ++sample) {
        cursor.historyRead = (cursor.historyRead + 1) % ringSize;
        PushHistory(cursor.historyWrite, source[sample]);
    }
}

inline void Channel::AdvanceTone() {
    position += increment;
    if (position >= 2.0 * toneSetback) {
        position -= toneSetback;
        noiseLastStep -= toneSetback;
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
inline s32 Channel::Interpolate(const Cursor& cursor) const {
    const Taps taps = TapsAt(cursor);
    const double fraction = Fraction(cursor.position);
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
inline s32 Channel::RenderSample(const Cursor& cursor) const {
    if constexpr (interpolation == Interpolation::None)
        return source[WholePart(cursor.position)];
    else
        return Interpolate<interpolation>(cursor);
}

// Renders frames `frame` to `end` with the sinc filter, short of the edge of the wave. There the history would take the
// wave's samples in a row, so the taps are read from a row of the history and those samples, and the history is
// brought up to date once at the end: no frame keeps a copy of its taps, and no sample is stored twice over.
void Channel::MixSincRun(Cursor& cursor, std::size_t frame, std::size_t end, double step, auto add) {
    // The history from its oldest sample, in the slot it writes next, on. A wave long enough for a run has filled it
    // two samples past the first tap's slot, so that sample is tap -5's: the row holds the taps as RunTaps reads them.
    std::array<double, ringSize + runSamples> row;
    std::copy_n(&history[cursor.historyWrite], ringSize, row.begin());
    const u32 next = WholePart(cursor.position) + lookAhead;
    const u32 count = std::min({totalLength - next, static_cast<u32>((end - frame) * step) + runSpare, runSamples});
    ConvertSamples(source + next, count, &row[ringSize]);

    // The filter takes the frames a batch at a time, which keeps its tables and its loop apart from the mixing.
    const SincFilter::Stretch stretch = SincFilter::StretchFor(step);
    while (frame < end) {
        const std::size_t frames = std::min(end - frame, sincBatch);
        std::array<RunTaps, sincBatch> batchTaps;
        std::array<double, sincBatch> fractions, samples;
        // The positions are a running sum, but their whole parts and fractions can be taken two at a time.
        double running = cursor.position;
        for (std::size_t i = 0; i < frames; i += 2) {
            const Positions at = {running, running + step};
            const Wholes whole = __builtin_convertvector(at, Wholes);
            const Positions fraction = at - __builtin_convertvector(whole, Positions);
            std::memcpy(&fractions[i], &fraction, sizeof fraction);
            batchTaps[i] = RunTaps{&row[static_cast<u32>(whole[0]) + lookAhead - next]};
            batchTaps[i + 1] = RunTaps{&row[static_cast<u32>(whole[1]) + lookAhead - next]};
            // An odd batch ends halfway through its last pair; the arrays have room for the pair.
            running = i + 1 < frames ? at[1] + step : at[1];
        }
        cursor.position = running;
        sincFilter->Interpolate(std::span(batchTaps).first(frames), std::span(fractions).first(frames), stretch,
                                samples);
        for (std::size_t i = 0; i < frames; ++i)
            add(frame + i, static_cast<s32>(samples[i]));
        frame += frames;
    }

    const u32 pushed = WholePart(cursor.position) + lookAhead - next;
    cursor.historyRead = (cursor.historyRead + pushed) % ringSize;
    cursor.historyWrite = (cursor.historyWrite + pushed) % ringSize;
    for (u32 i = 0, slot = cursor.historyWrite; i < ringSize; ++i, slot = (slot + 1) % ringSize)
        history[slot] = history[slot + ringSize] = row[pushed + i];
}

// Renders frames `frame` to `end`, which lie short of the edge of the wave.
template <Interpolation interpolation>
[[gnu::always_inline]] inline void Channel::MixBeforeEdge(Cursor& cursor, std::size_t frame, std::size_t end,
                                                          auto add) {
    // A store into the mix or the history could change a member, as far as the compiler knows.
    const double step = increment;
    if constexpr (interpolation == Interpolation::Sinc) {
        // Unless the steps are very long, the filter takes its taps from a row of the wave's samples.
        while (frame < end) {
            const auto frames =
                static_cast<std::size_t>(std::min(static_cast<double>(end - frame), (runSamples - runSpare) / step));
            if (frames == 0)
                break;
            MixSincRun(cursor, frame, frame + frames, step, add);
            frame += frames;
        }
    }
    for (; frame < end; ++frame) {
        const s32 sample = RenderSample<interpolation>(cursor);
        AdvanceBeforeEdge(cursor, step);
        add(frame, sample);
    }
}

// `add`(frame, sample) mixes a frame in. The frame that runs off the end of a wave is silent already, and is left out.
// Most frames lie short of the wave's edge, and take the quicker way; the others are checked one by one.
template <Interpolation interpolation>
[[gnu::always_inline]] inline void Channel::MixWave(Cursor& cursor, std::size_t frames, auto add) {
    for (std::size_t frame = 0; frame < frames;) {
        if (const std::size_t run = std::min(frames - frame, FramesBeforeEdge(cursor)); run != 0) {
            MixBeforeEdge<interpolation>(cursor, frame, frame + run, add);
            frame += run;
            continue;
        }
        const bool silent = cursor.position < 0;
        const s32 sample = silent ? 0 : RenderSample<interpolation>(cursor);
        if (!AdvancePosition(cursor))
            return;
        if (!silent)
            add(frame, sample);
        ++frame;
    }
}

template <Interpolation interpolation>
void Channel::MixAs(std::span<s32> mix, bool muted) {
    const s32 volume = muted ? 0 : Gain(control.volumeMultiplier);
    const unsigned shift = 7 + control.ShiftBits();
    const s32 left = Gain(127 - control.panning);
    const s32 right = Gain(control.panning);
    s32* const frames = mix.data();
    const auto add = [=](std::size_t frame, s32 sample) {
        sample = (sample * volume) >> shift;
        frames[2 * frame] += (sample * left) >> 7;
        frames[2 * frame + 1] += (sample * right) >> 7;
    };

    if (control.format == WaveFormat::Psg) {
        for (std::size_t frame = 0; frame < mix.size() / 2; ++frame) {
            add(frame, position < 0 ? 0 : RenderTone());
            AdvanceTone();
        }
        return;
    }

    Cursor cursor{position, historyRead, historyWrite};
    MixWave<interpolation>(cursor, mix.size() / 2, add);
    position = cursor.position;
    historyRead = cursor.historyRead;
    historyWrite = cursor.historyWrite;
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
