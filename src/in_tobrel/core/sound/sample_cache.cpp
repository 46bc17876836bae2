#include "in_tobrel/core/sound/sample_cache.h"

#include "in_tobrel/core/system.h"

namespace kazo::nds {
namespace {

// The fastest channel covers 512 samples a frame. To be further behind, a decoder must have been muted or redirected.
constexpr u32 longestRegularStride = 1024;

} // namespace

s32 SampleCacheEntry::readPastEnd(u32 index) {
    const u32 excess = index - key.end;
    if (!key.loops || excess > reach)
        return 0;
    AdpcmCursor nextPass = cursorAtLoop;
    return read(key.loopStart + excess % (key.end - key.loopStart), nextPass);
}

void SampleCacheEntry::decodeUpTo(u32 index, AdpcmCursor& from) {
    if (const u32 stride = index - from.next; stride > longestRegularStride && !nds_spendWork(stride))
        return;
    while (from.next <= index) {
        // A loop that begins right behind the header starts from the header, which a stream rewrites with its data.
        if (from.next == key.loopStart && from.next > samplesPerWord)
            cursorAtLoop = from;
        decodeWord(from);
    }
}

void SampleCacheEntry::decodeWord(AdpcmCursor& from) const {
    const u32 address = key.address + from.next / 2;
    const u16 low = mmu_fastRead<ARM7, u16>(address);
    const u16 high = mmu_fastRead<ARM7, u16>(address + 2);
    if (from.next == 0) {
        from.decoder = AdpcmDecoder(static_cast<s16>(low), static_cast<s16>(high));
    } else {
        const u32 codes = u32{high} << 16 | low;
        s16* const samples = &from.recent[from.next % from.recent.size()];
        // A copy, which the stores of the samples cannot touch, stays in registers.
        AdpcmDecoder decoder = from.decoder;
        for (u32 i = 0; i < samplesPerWord; ++i)
            samples[i] = decoder.decode(bits<3, 0>(codes >> 4 * i));
        from.decoder = decoder;
    }
    from.next += samplesPerWord;
}

SampleCacheEntry& sampleCache_get(unsigned channel, const SampleKey& key) {
    SampleCacheEntry& entry = spuSampleCache[channel];
    if (entry.sample() != key)
        entry = SampleCacheEntry(key);
    return entry;
}

} // namespace kazo::nds
