// The base of every format's player. A format supplies raw frames; the base follows the library chain, skips leading
// silence, applies length, fade and volume, and seeks. One thread at a time drives a player; only the settings may be
// pushed from another.
#pragma once

#include "in_kazo_framework/guarded.h"
#include "in_kazo_framework/kazo_file.h"
#include "in_kazo_framework/playback_settings.h"

#include <functional>
#include <span>
#include <vector>

namespace kazo {

// What tells one PSF format from another.
struct ContainerFormat {
    u8 version;
    ProgramLayout layout;
};

class KazoPlayer {
public:
    static constexpr unsigned channelCount = 2;
    static constexpr unsigned outputFrameSize = channelCount * sizeof(s16);

    // Polled during long work; true asks for it to end early. May be empty.
    using StopRequest = std::function<bool()>;
    // Told the position, in milliseconds, now and then during a seek and at its end. May be empty.
    using SeekProgress = std::function<void(u32)>;

    virtual ~KazoPlayer() = default;

    // A format calls LoadWithLibraries, starts its engine and ends with this one, which takes length, fade and volume
    // from the tags. Failure is false or an exception.
    virtual bool Load();
    // Writes `count` raw frames from byte `offset` on: pairs of s16, or of s32 with uses32BitSamples.
    virtual void GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) = 0;
    // Undoes Load, so that it can run again.
    virtual void Terminate() = 0;

    // Fills `buffer` with finished, interleaved frames. True once the track has ended.
    bool FillBuffer(std::span<s16> buffer, unsigned& framesWritten, const StopRequest& stopRequested = {});
    // Renders up to `ms`, from the start if that lies behind, and lands where FillBuffer had been at `ms`: past the
    // leading silence, with none skipped there. True if it was stopped on the way. Throws if the track cannot be loaded
    // again; the player then has ended, until another seek succeeds.
    bool Seek(u32 ms, const StopRequest& stopRequested = {}, const SeekProgress& progress = {});

    // Only before Load.
    void SetSampleRate(u32 rate) { sampleRate = rate; }
    // From any thread.
    void SetSettings(const PlaybackSettings& newSettings) { settings.Set(newSettings); }
    // For a transcoder: no volume factor applies, and the track ends at its length even if playback would not. Set
    // before Load, it also keeps the player off what belongs to playback, such as a window that shows the voices.
    void SetTranscoding() { transcoding = true; }
    bool IsTranscoding() const { return transcoding; }

    const KazoFile& GetFile() const { return file; }
    u32 GetSampleRate() const { return sampleRate; }
    u64 GetTotalFrames() const { return lengthSamples + fadeSamples; }

protected:
    // Reads the file, and throws as KazoFile does.
    KazoPlayer(const std::filesystem::path& path, ContainerFormat containerFormat);

    // Hands the file and its libraries to MapFileData, each file after its "_lib" and before its "_lib2", "_lib3"...
    // False if one is of another format or is refused, or if there are too many. Throws as KazoFile does, also when
    // the programs of the chain add up to more than KazoFile::maxProgramSize.
    bool LoadWithLibraries();
    // Lays one file of the chain over what earlier ones gave.
    virtual bool MapFileData(const KazoFile& source) = 0;

    bool uses32BitSamples = false;

private:
    struct SilenceScan {
        u64 framesLeft = 0; // Of the allowance; 0 once skipping has ended.
        s32 prevLeft = 0;
        s32 prevRight = 0;
    };

    // What the rest of a chain may still load.
    struct ChainBudget {
        unsigned files;
        u64 programBytes;
    };

    bool LoadWithLibraries(const KazoFile& source, unsigned depth, ChainBudget& budget);
    void Render(std::span<s32> samples);
    unsigned CountSilentFrames(std::span<const s32> samples);
    bool RenderPastSilence(std::span<s32> samples, const StopRequest& stopRequested);
    void Fade(std::span<s16> samples) const;
    void Restart();

    const ContainerFormat format;
    const KazoFile file;
    Guarded<PlaybackSettings> settings;
    u32 sampleRate = 0;
    bool transcoding = false;

    bool loaded = false;
    u64 lengthSamples = 0;
    u64 fadeSamples = 0;
    u64 currentSample = 0;
    double volume = 1.0;
    SilenceScan silence;

    // Kept between calls, so that rendering allocates nothing.
    Bytes rawBuffer;
    std::vector<s32> wideBuffer;
};

} // namespace kazo
