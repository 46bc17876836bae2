/*
 * Cuts the output buffer into stretches that end where a tick falls due or the buffer is full, so
 * the sequencer steps only between stretches.
 */
#include "in_vindle/sequencer/mixer.h"

#include "common/bits.h"

#include <algorithm>

namespace kazo::ncsf {

Mixer::Mixer(const SDAT& sdat, u32 sampleRate) : secondsPerFrame(1.0 / sampleRate) {
    sequencePlayer.allowedChannels = sdat.playerInfo.channelMask;
    sequencePlayer.sequenceVolume = Attenuation(sdat.sequence->info.volume, sequenceVolumeTable);
    // Needed before the first Tick, which passes it to the channels' updates.
    sequencePlayer.sampleRate = sampleRate;
    sequencePlayer.Setup(sdat.sequence.get());
    // This is the tick at time zero; nextTickSeconds starts one tick later.
    sequencePlayer.Tick();
}

void Mixer::Render(std::span<s32> samples, Interpolation interpolation, u32 mutes) {
    std::fill(samples.begin(), samples.end(), 0);
    while (!samples.empty()) {
        // Between two ticks the channels are on their own, so each plays the whole stretch in one go.
        std::size_t length = 0;
        // Counts two samples per frame, so the buffer's size must be even.
        do {
            elapsedSeconds += secondsPerFrame;
            length += 2;
        } while (length < samples.size() && !IsTickDue());

        for (Channel& channel : sequencePlayer.channels)
            channel.Mix(samples.first(length), interpolation, bit(mutes, channel.index));
        samples = samples.subspan(length);

        // If the buffer filled first, elapsedSeconds carries the partial tick into the next call.
        if (IsTickDue()) {
            sequencePlayer.Tick();
            nextTickSeconds += secondsPerTick;
        }
    }
}

} // namespace kazo::ncsf
