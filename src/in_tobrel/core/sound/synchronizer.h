// The queue between the sound unit, which makes a few frames every scanline, and the output, which takes them a buffer
// at a time. The machine runs only when sound is asked for, so there are no rates to match: frames come out as they
// went in.
#pragma once

#include "common/types.h"

#include <deque>
#include <memory>

namespace kazo::nds {

// A frame is two s16, left first.
constexpr u32 samplesPerFrame = 2;
constexpr u32 bytesPerFrame = samplesPerFrame * sizeof(s16);

class ISynchronizingAudioBuffer {
public:
    virtual ~ISynchronizingAudioBuffer() = default;

    virtual void enqueueSamples(const s16* frames, u32 count) = 0;
    // Returns how many frames it has moved to `destination`: at most `count`.
    virtual u32 outputSamples(s16* destination, u32 count) = 0;

    virtual std::size_t size() const = 0;
    virtual void clear() = 0;
};

class NullSynchronizer final : public ISynchronizingAudioBuffer {
public:
    void enqueueSamples(const s16* frames, u32 count) override;
    // Frames leave in pairs; an odd one waits for the next.
    u32 outputSamples(s16* destination, u32 count) override;

    std::size_t size() const override { return queue.size(); }
    void clear() override { queue.clear(); }

private:
    std::deque<u32> queue; // Left in the high half, right in the low.
};

std::unique_ptr<ISynchronizingAudioBuffer> createNullSynchronizer();

} // namespace kazo::nds
