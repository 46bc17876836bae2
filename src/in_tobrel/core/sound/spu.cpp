#include "in_tobrel/core/sound/spu.h"

#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/settings.h"
#include "in_tobrel/core/sound/sound_output.h"
#include "in_tobrel/core/sound/spu_core.h"
#include "in_tobrel/core/system.h"

namespace kazo::nds {
namespace {

constexpr double frameRate = 59.82609939575195;
constexpr double spuSamplesPerScanline = spu_nativeRate / frameRate / linesPerFrame;
constexpr u32 maxFramesPerScanline = static_cast<u32>(spuSamplesPerScanline) + 1;

double spuSampleFraction = 0; // Carried from one scanline to the next.

// What a channel gives to the output's and the capture units' selectors, besides what it adds to the mixer.
struct ChannelTap {
    Stereo output;
    s32 capture = 0;
};

// One frame of all the channels.
struct Mix {
    Stereo sum;   // What the mixer gives the speakers.
    Stereo muted; // What the listener's mutes take from it, which the capture units still record.
    std::array<ChannelTap, 4> taps;

    s32 recorded(s32 Stereo::*side) const { return sum.*side + muted.*side; }
};

// Which channels go where, for one scanline: the guest starts and stops the capture units only between scanlines.
struct Routing {
    u32 unmixed = 0;   // Bit i: channel i is left out of the mixer, by the guest or by the listener.
    u32 recorded = 0;  // Bit i: the listener mutes channel i, which a capture unit records through the mixer.
    u32 generated = 0; // Bit i: channel i makes its samples. The others only keep time.
};

// A mute changes what is heard, never guest memory: a channel that a running capture unit records, alone or through
// the mixer, makes its samples whatever the mute. Channels 1 and 3 can be heard past the mixer.
Routing route() {
    const u32 guestUnmixed = spuCore.master.ch1Excluded() << 1 | spuCore.master.ch3Excluded() << 3;
    u32 muted = 0;
    for (unsigned i = 0; i < spuChannelCount; ++i)
        muted |= ndsSettings.spuChannelMute[i].load(std::memory_order_relaxed) << i;

    Routing routing{.unmixed = guestUnmixed | muted};
    u32 captured = 0;
    for (unsigned unit = 0; unit < spuCore.capture.size(); ++unit) {
        const SpuCapture& capture = spuCore.capture[unit];
        if (capture.running() && capture.recordsChannel())
            captured |= 1u << 2 * unit;
        else if (capture.running())
            routing.recorded = muted & ~guestUnmixed;
    }
    routing.generated = ~routing.unmixed | captured | routing.recorded | 1 << 1 | 1 << 3;
    return routing;
}

template <Interpolation kind>
Mix runChannels(const Routing& routing) {
    Mix mix;
    // Apart from `mix` and spuCore, so that they stay in registers across the interpolators' calls.
    Stereo sum;
    s32 lastSample = spuCore.lastSample;
    for (unsigned i = 0; i < spuChannelCount; ++i) {
        SpuChannel& channel = spuCore.channels[i];
        if (!channel.running())
            continue;
        Stereo output;
        if (bit(routing.generated, i)) {
            lastSample = channel.generate<kind>();
            output = channel.amplify(lastSample);
        }
        channel.advance<kind>();
        if (!bit(routing.unmixed, i)) {
            sum.left += output.left;
            sum.right += output.right;
        } else if (bit(routing.recorded, i)) [[unlikely]] {
            mix.muted.left += output.left;
            mix.muted.right += output.right;
        }
        if (i < mix.taps.size())
            mix.taps[i] = {output, channel.divide(lastSample)};
    }
    mix.sum = sum;
    spuCore.lastSample = lastSample;
    return mix;
}

s32 selectOutput(const Mix& mix, OutputSource source, s32 Stereo::*side) {
    switch (source) {
    case OutputSource::Mixer: return mix.sum.*side;
    case OutputSource::Channel1: return mix.taps[1].output.*side;
    case OutputSource::Channel3: return mix.taps[3].output.*side;
    default: return mix.taps[1].output.*side + mix.taps[3].output.*side;
    }
}

void runCapture(unsigned unit, const Mix& mix, s32 Stereo::*side) {
    SpuCapture& capture = spuCore.capture[unit];
    if (!capture.running())
        return;
    const unsigned first = 2 * unit;
    const unsigned second = first + 1;
    const s32 channels = mix.taps[first].capture + (capture.addsChannel() ? mix.taps[second].capture : 0);
    // The unit has no timer of its own: it borrows its second channel's, even while that is stopped.
    capture.record(clamp16(capture.recordsChannel() ? channels : mix.recorded(side)), spuCore.channels[second].speed());
}

// Frame by frame rather than channel by channel, so that a channel can play what a capture unit has just recorded.
template <Interpolation kind>
void spu_mixWith(s16* frames, u32 count) {
    const Routing routing = route();
    const SpuMaster& master = spuCore.master;
    const bool speakersOn = mmu_arm7Io.Load<u8>(Reg::POWCNT2) & Reg::powerToSpeakers;
    const u32 volume = speakersOn ? master.masterVolume() : 0;

    for (u32 i = 0; i < count; ++i) {
        const Mix mix = runChannels<kind>(routing);
        *frames++ = clamp16(scaleByLevel(selectOutput(mix, master.leftSource(), &Stereo::left), volume));
        *frames++ = clamp16(scaleByLevel(selectOutput(mix, master.rightSource(), &Stereo::right), volume));
        runCapture(0, mix, &Stereo::left);
        runCapture(1, mix, &Stereo::right);
    }
}

void spu_mix(s16* frames, u32 count) {
    switch (spu_interpolationFor(ndsSettings.spuInterpolation.load(std::memory_order_relaxed))) {
    case interpolationNone: return spu_mixWith<interpolationNone>(frames, count);
    case interpolationLinear: return spu_mixWith<interpolationLinear>(frames, count);
    case interpolationCosine: return spu_mixWith<interpolationCosine>(frames, count);
    case interpolationSharp: return spu_mixWith<interpolationSharp>(frames, count);
    }
}

void spu_clear() {
    spuCore = {};
    for (unsigned i = 0; i < spuChannelCount; ++i)
        spuCore.channels[i] = SpuChannel(i);
}

} // namespace

int spu_init(int outputId, int bufferFrames) {
    spu_clear();
    spuSampleCache = {};
    spuSampleFraction = 0;
    return spu_selectOutput(outputId, bufferFrames);
}

void spu_reset() {
    spu_init(spuOutputId, spuBufferFrames);
}

void spu_deinit() {
    spu_closeOutput();
}

void spu_emulateCore() {
    const double due = spuSamplesPerScanline + spuSampleFraction;
    const auto count = static_cast<s32>(due);
    spuSampleFraction = due - count;

    std::array<s16, maxFramesPerScanline * samplesPerFrame> frames;
    spu_mix(frames.data(), count);
    spu_queueFrames(frames.data(), count);
}

} // namespace kazo::nds
