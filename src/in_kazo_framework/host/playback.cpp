/*
 * Plays one loaded track on a thread of its own, from opening the output to telling the host that
 * the track has ended. The thread's loop serves a pending seek first, then renders a block if the
 * output has room, and otherwise sleeps. After the last block it waits for the output to run dry,
 * and a seek in that time resumes rendering. Other threads only leave requests in `seekPosition`
 * and `killThread`, which the loop picks up.
 */
#include "in_kazo_framework/host/playback.h"

#include "in_kazo_framework/host/library.h"

#include <algorithm>
#include <array>

namespace kazo {
namespace {

constexpr int channels = KazoPlayer::channelCount;
constexpr unsigned blockSamples = hostBlockFrames * channels;
constexpr unsigned dspGrowth = 2;

constexpr int hostDefault = -1;
constexpr int keepCurrentVolume = -666;

constexpr DWORD fullOutputPollMs = 20;
constexpr DWORD drainPollMs = 10;

} // namespace

Playback::OpenOutput::OpenOutput(const In_Module& hostModule, int sampleRate)
    : host(hostModule), module(*hostModule.outMod) {
    const int maxLatency = module.Open(sampleRate, channels, bitsPerSample, hostDefault, hostDefault);
    // Throwing here skips the destructor, so an output that never opened is not closed.
    if (maxLatency < 0)
        throw std::runtime_error("Unable to open the output.");
    host.SetInfo(sampleRate * channels * bitsPerSample / 1000, sampleRate / 1000, channels, true);
    host.SAVSAInit(maxLatency, sampleRate);
    host.VSASetInfo(sampleRate, channels);
    module.SetVolume(keepCurrentVolume);
}

Playback::OpenOutput::~OpenOutput() {
    module.Close();
    host.SAVSADeInit();
}

// The thread starts at once and uses the other members, so it must be initialised last.
// `sampleRate` reads the member `player`, as the argument has been moved from by then.
Playback::Playback(const In_Module& hostModule, std::unique_ptr<KazoPlayer> loadedPlayer)
    : host(hostModule), player(std::move(loadedPlayer)), sampleRate(static_cast<int>(player->GetSampleRate())),
      output(host, sampleRate), playThread(threadStackBytes, [this] { PlayThread(); }) {}

Playback::~Playback() {
    // Must be set before the join, which would otherwise last until the track ends.
    killThread = true;
    playThread.join();
}

void Playback::PlayThread() {
    // A track that fails ends like any other, so that the playlist goes on.
    Shielded([this] { PlayToEnd(); });
    // A stop from outside posts nothing, or the host would take it for the end of the track.
    if (!killThread)
        PostMessageW(host.hMainWindow, endOfTrackMessage, 0, 0);
}

void Playback::PlayToEnd() {
    bool draining = false;
    while (!killThread) {
        // Taking and clearing in one step keeps a request that arrives during the seek for the
        // next pass.
        if (const int target = seekPosition.exchange(noSeek); target != noSeek) {
            SeekTo(target);
            draining = false;
        } else if (draining) {
            // Some output modules move their buffers along only when they are asked for room.
            output->CanWrite();
            if (!output->IsPlaying())
                return;
            Sleep(drainPollMs);
        } else if (HasRoomForBlock()) {
            draining = RenderBlock();
        } else {
            Sleep(fullOutputPollMs);
        }
    }
}

void Playback::SeekTo(int positionMs) {
    // Rounds down to a full second: 12750 becomes 12000, and negative positions become 0.
    const u32 wholeSeconds = std::max(positionMs, 0) / 1000 * 1000;
    decodePosMs = wholeSeconds;
    player->Seek(wholeSeconds, stopRequested, [this](u32 reached) { output->Flush(static_cast<int>(reached)); });
}

bool Playback::HasRoomForBlock() const {
    // An active DSP may return up to twice the frames, so room for the larger block is needed
    // before rendering.
    const unsigned needed = blockSamples * sizeof(s16) * (host.dsp_isactive() ? dspGrowth : 1);
    return static_cast<unsigned>(output->CanWrite()) >= needed;
}

// True if the block was the track's last.
bool Playback::RenderBlock() {
    // Zeroed, as the visualisation reads a whole block even if the last one is short.
    std::array<s16, blockSamples * dspGrowth> samples{};
    unsigned rendered = 0;
    // Only the first half of the array is filled; the rest lets the DSP lengthen the block in
    // place.
    const bool ended = player->FillBuffer({samples.data(), blockSamples}, rendered, stopRequested);
    if (rendered == 0)
        return ended;

    const auto timestamp = static_cast<int>(static_cast<s64>(decodePosMs));
    host.SAAddPCMData(samples.data(), channels, bitsPerSample, timestamp);
    host.VSAAddPCMData(samples.data(), channels, bitsPerSample, timestamp);

    int frames = static_cast<int>(rendered);
    if (host.dsp_isactive())
        frames = host.dsp_dosamples(samples.data(), frames, bitsPerSample, channels, sampleRate);
    // Counts the frames after the DSP, as these are what the output plays: 480 frames at 48000 Hz
    // add 10 ms.
    decodePosMs += frames * 1000.0 / sampleRate;
    output->Write(reinterpret_cast<char*>(samples.data()), frames * static_cast<int>(KazoPlayer::outputFrameSize));
    return ended;
}

} // namespace kazo
