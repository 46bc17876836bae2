// Where the sound unit's frames go: the records that describe an output, the choice among them, and the way from the
// mixer through the synchronizer to the chosen one. No output is a device; the one in use is a buffer that the player
// empties.
#pragma once

#include "in_tobrel/core/sound/synchronizer.h"

#include <array>
#include <span>

namespace kazo::nds {

// The sound unit's rate in Hz: a frame every 1024 bus cycles.
constexpr double spu_nativeRate = 32728.498;

// An output lacks the operations whose entries are null. Counts are in frames.
struct SoundOutputInterface {
    int id;
    const char* name;
    int (*open)(int samples); // The size of a buffer, in s16. Returns 0, or -1 for failure.
    void (*close)();
    void (*write)(const s16* frames, u32 count);
    u32 (*freeSpace)();
    void (*mute)();
    void (*unmute)();
    void (*setVolume)(int volume);
    void (*clear)();
    // These two take the place of the synchronizer's enqueueSamples and outputSamples.
    void (*fetch)(s16* frames, u32 count, ISynchronizingAudioBuffer& synchronizer);
    u32 (*postProcess)(s16* buffer, u32 count, ISynchronizingAudioBuffer& synchronizer);
};

extern const SoundOutputInterface soundOutput2sf;
extern const SoundOutputInterface soundOutputDummy;
inline constexpr std::array soundOutputList = {&soundOutput2sf, &soundOutputDummy};

extern const std::unique_ptr<ISynchronizingAudioBuffer> spuSynchronizer;

// The last choice, which a reset of the sound unit makes again.
extern int spuOutputId;
extern int spuBufferFrames;

// Returns 0, or -1 if there is no such output or it does not open. Frames are then dropped.
int spu_selectOutput(int outputId, int bufferFrames);
void spu_closeOutput();

// Takes frames from the mixer.
void spu_queueFrames(s16* frames, u32 count);
// Hands the output as many of the queued frames as it has room for.
void spu_flushToOutput();

// Moves bytes out of soundOutput2sf's buffer, and returns how many. The next flush replaces those that are left.
std::size_t snd2sf_read(std::span<u8> destination);

} // namespace kazo::nds
