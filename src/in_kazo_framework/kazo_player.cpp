/*
 * Turns an engine's raw frames into finished 16-bit sound and keeps count of the position.
 * FillBuffer renders into wideBuffer, where RenderPastSilence drops leading silence, then applies
 * volume and fade and advances currentSample. Seek runs the engine forward and discards the sound;
 * to go back it uses Restart, which calls Terminate and Load. Load has to succeed before anything
 * is rendered, and currentSample leaves out the silence that was skipped.
 */
#include "in_kazo_framework/kazo_player.h"

#include "common/bits.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kazo {
namespace {

// The largest step between neighbouring samples that still counts as silence.
constexpr s64 silenceThreshold = 7;

constexpr unsigned seekChunkFrames = 576;
constexpr std::chrono::milliseconds seekProgressInterval{500};

bool Stopped(const KazoPlayer::StopRequest& stopRequested) {
    return stopRequested && stopRequested();
}

u64 MsToFrames(u64 ms, u32 sampleRate) {
    return ms * sampleRate / 1000;
}

s16 Scale(s32 sample, double factor) {
    const double scaled = sample * factor;
    // An infinite factor makes no number of a silent sample.
    return std::isnan(scaled) ? 0 : static_cast<s16>(std::clamp(scaled, -32768.0, 32767.0));
}

} // namespace

KazoPlayer::KazoPlayer(const std::filesystem::path& path, ContainerFormat containerFormat)
    : format(containerFormat), file(path, format.layout) {}

bool KazoPlayer::Load() {
    // Length, fade and the file's own volume are fixed here, so changes to the settings behind
    // them wait for the next Load. FillBuffer reads playInfinitely and the volume setting afresh.
    const PlaybackSettings now = settings.Get();
    lengthSamples = MsToFrames(file.GetLengthMS(now.defaultLength), sampleRate);
    fadeSamples = MsToFrames(file.GetFadeMS(now.defaultFade), sampleRate);
    volume = file.GetVolume(now.volumeType, now.peakType);
    currentSample = 0;
    // The allowance counts whole seconds.
    silence = {.framesLeft = u64{now.skipSilenceOnStartSec / 1000} * sampleRate};
    loaded = true;
    return true;
}

void KazoPlayer::Render(std::span<s32> samples) {
    rawBuffer.resize(samples.size() * (uses32BitSamples ? sizeof(s32) : sizeof(s16)));
    GenerateSamples(rawBuffer, 0, static_cast<unsigned>(samples.size() / channelCount));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            uses32BitSamples ? loadLE<s32>(&rawBuffer[i * sizeof(s32)]) : loadLE<s16>(&rawBuffer[i * sizeof(s16)]);
}

// How many frames to drop from the front. Skipping ends at the first frame that sounds, or the last that is allowed.
unsigned KazoPlayer::CountSilentFrames(std::span<const s32> samples) {
    unsigned count = 0;
    for (std::size_t i = 0; i < samples.size(); i += channelCount, ++count) {
        // Silence means little change from the frame before, not closeness to 0: after 100, a
        // sample of 107 is silent and 108 is not. The 64-bit difference cannot overflow.
        const bool silent = std::abs(s64{samples[i]} - silence.prevLeft) <= silenceThreshold &&
                            std::abs(s64{samples[i + 1]} - silence.prevRight) <= silenceThreshold;
        silence = {silent ? silence.framesLeft - 1 : 0, samples[i], samples[i + 1]};
        // Leaves before count goes up, so the frame that ends the skip is kept: an allowance of 3
        // drops 2 silent frames.
        if (silence.framesLeft == 0)
            break;
    }
    return count;
}

// False if it was stopped while there was still nothing but silence.
bool KazoPlayer::RenderPastSilence(std::span<s32> samples, const StopRequest& stopRequested) {
    Render(samples);
    while (silence.framesLeft != 0) {
        const std::size_t dropped = CountSilentFrames(samples) * channelCount;
        if (dropped == samples.size() && Stopped(stopRequested))
            return false;
        // Closes the gap and renders only what is lacking: if 30 of 100 frames are dropped, 70
        // move to the front and 30 new ones follow.
        if (dropped != 0) {
            std::copy(samples.begin() + dropped, samples.end(), samples.begin());
            Render(samples.last(dropped));
        }
    }
    return true;
}

void KazoPlayer::Fade(std::span<s16> samples) const {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const u64 position = currentSample + i / channelCount;
        if (position >= lengthSamples) {
            // The factor is a fraction of 65536. With a length of 1000 and a fade of 400 frames,
            // frame 1000 gets 65536 and frame 1300 gets 16384, a quarter. Without a fade,
            // FillBuffer has cut the buffer at the length, so nothing is divided by 0.
            const auto factor = static_cast<s32>(((GetTotalFrames() - position) << 16) / fadeSamples);
            samples[i] = static_cast<s16>((samples[i] * factor) >> 16);
        }
    }
}

bool KazoPlayer::FillBuffer(std::span<s16> buffer, unsigned& framesWritten, const StopRequest& stopRequested) {
    const PlaybackSettings now = settings.Get();
    const bool finite = transcoding || !now.playInfinitely;
    framesWritten = 0;
    if (!loaded || (finite && currentSample >= GetTotalFrames()))
        return true;

    u64 count = buffer.size() / channelCount;
    wideBuffer.resize(static_cast<std::size_t>(count) * channelCount);
    // An empty buffer has to leave here: it would use up none of the silence allowance, and
    // RenderPastSilence could loop for ever.
    if (count == 0 || !RenderPastSilence(wideBuffer, stopRequested))
        return false;

    // The last block may be short: at frame 800 of 1000, a buffer for 576 frames gets 200, and the
    // same call returns true.
    const bool ends = finite && currentSample + count >= GetTotalFrames();
    if (ends)
        count = GetTotalFrames() - currentSample;
    buffer = buffer.first(static_cast<std::size_t>(count) * channelCount);

    const double factor = transcoding ? 1.0 : now.volume * volume;
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = factor == 1.0 ? clamp16(wideBuffer[i]) : Scale(wideBuffer[i], factor);
    if (finite && currentSample + count > lengthSamples)
        Fade(buffer);

    currentSample += count;
    framesWritten = static_cast<unsigned>(count);
    return ends;
}

void KazoPlayer::Restart() {
    // Cleared first, so that a failure below leaves the player ended. Seek sees the flag and loads
    // again.
    loaded = false;
    Terminate();
    if (!Load())
        throw std::runtime_error("Unable to load the track again.");
}

bool KazoPlayer::Seek(u32 ms, const StopRequest& stopRequested, const SeekProgress& progress) {
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();

    const u64 target = MsToFrames(ms, sampleRate);
    if (target < currentSample || !loaded)
        Restart();

    // Playback counts its position from the end of the leading silence, so a seek drops the same frames first. How
    // many those are depends on the sound alone, not on the size of the buffer. At 0 the skip stays for playback.
    if (silence.framesLeft != 0 && target > currentSample) {
        wideBuffer.resize(static_cast<std::size_t>(std::min<u64>(target - currentSample, seekChunkFrames)) *
                          channelCount);
        if (!RenderPastSilence(wideBuffer, stopRequested))
            return true;
        currentSample += wideBuffer.size() / channelCount;
    }

    // Render may have left this buffer smaller. Room for s32 pairs suits either sample size.
    rawBuffer.resize(seekChunkFrames * channelCount * sizeof(s32));
    while (target - currentSample > seekChunkFrames) {
        // Stopping here leaves currentSample at the frames already run, so a later seek can go on
        // from there.
        if (Stopped(stopRequested))
            return true;
        if (progress && Clock::now() - lastReport >= seekProgressInterval) {
            progress(static_cast<u32>(currentSample * 1000 / sampleRate));
            lastReport = Clock::now();
        }
        GenerateSamples(rawBuffer, 0, seekChunkFrames);
        currentSample += seekChunkFrames;
    }
    if (target != currentSample)
        GenerateSamples(rawBuffer, 0, static_cast<unsigned>(target - currentSample));
    currentSample = target;

    if (progress)
        progress(ms);
    return false;
}

} // namespace kazo
