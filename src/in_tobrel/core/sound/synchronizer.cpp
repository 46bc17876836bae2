/*
 * Packs stereo frames into single words on the way in and unpacks them, in order, on the way out.
 */
#include "in_tobrel/core/sound/synchronizer.h"

#include <algorithm>

namespace kazo::nds {

void NullSynchronizer::enqueueSamples(const s16* frames, u32 count) {
    // The right sample is cast to u16 so that its sign does not spill into the left half.
    for (u32 i = 0; i < count; ++i, frames += samplesPerFrame)
        queue.push_back(static_cast<u32>(frames[0]) << 16 | static_cast<u16>(frames[1]));
}

u32 NullSynchronizer::outputSamples(s16* destination, u32 count) {
    // With 5 queued and 8 asked for, 4 leave.
    count = static_cast<u32>(std::min<std::size_t>(count, queue.size())) & ~1u;
    for (u32 i = 0; i < count; ++i) {
        *destination++ = static_cast<s16>(queue.front() >> 16);
        *destination++ = static_cast<s16>(queue.front());
        queue.pop_front();
    }
    return count;
}

std::unique_ptr<ISynchronizingAudioBuffer> createNullSynchronizer() {
    return std::make_unique<NullSynchronizer>();
}

} // namespace kazo::nds
