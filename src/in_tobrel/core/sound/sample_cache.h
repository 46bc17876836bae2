// The sample that each channel plays, as 16-bit values by index. Guests rewrite samples while they sound (streams,
// capture echo), so little is kept: PCM is read from guest memory as it is needed, and IMA-ADPCM is decoded a word
// ahead of the channel, anew on every pass. Neither memory nor the cost of a key-on depends on a sample's length.
#pragma once

#include "in_tobrel/core/mmu.h"
#include "in_tobrel/core/settings.h"
#include "in_tobrel/core/sound/adpcm_decoder.h"
#include "in_tobrel/core/sound/interpolators.h"

#include <array>

namespace kazo::nds {

enum class SampleFormat : u8 { Pcm8, Pcm16, Adpcm, Psg };

// By format: the shift that turns a number of words into one of samples.
inline constexpr std::array<u8, 4> spuFormatShift = {2, 1, 3, 0};

constexpr u32 wordsToSamples(u32 words, SampleFormat format) {
    return words << spuFormatShift[static_cast<unsigned>(format)];
}

struct SampleKey {
    u32 address = 0;
    u32 loopStart = 0; // In samples, as is `end`. Those of IMA-ADPCM begin at 8, behind the header word.
    u32 end = 0;
    SampleFormat format = SampleFormat::Pcm8;
    bool loops = false; // Only with loopStart < end.

    bool operator==(const SampleKey&) const = default;
};

class SampleCacheEntry {
public:
    // How far from the position an interpolator may look, either way.
    static constexpr u32 reach = 2;

    SampleCacheEntry() = default;
    explicit SampleCacheEntry(const SampleKey& sample) : key(sample) {}

    const SampleKey& sample() const { return key; }

    // The channel has gone back to the start, or into its loop. Otherwise its position may only grow.
    void rewind() { cursor = cursorAtLoop = {}; }
    void loop() { cursor = cursorAtLoop; }

    // `position` is not negative. Without an interpolator it is rounded down.
    s32 sampleAt(double position, const IInterpolator* interpolator) {
        if (key.address == 0)
            return 0;
        return interpolator ? interpolator->interpolate(*this, position) : (*this)[static_cast<s32>(position)];
    }

    // The same with the interpolator that `kind` names, called directly.
    template <Interpolation kind>
    s32 sampleAt(double position) {
        if (key.address == 0)
            return 0;
        if constexpr (kind == interpolationLinear)
            return LinearInterpolator::at(*this, position);
        else if constexpr (kind == interpolationCosine)
            return CosineInterpolator::at(*this, position);
        else if constexpr (kind == interpolationSharp)
            return SharpIInterpolator::at(*this, position);
        else
            return (*this)[static_cast<s32>(position)];
    }

    // The end is followed by the start of the loop, or by silence.
    s32 operator[](u32 index) { return index < key.end ? read(index, cursor) : readPastEnd(index); }

private:
    static constexpr u32 samplesPerWord = wordsToSamples(1, SampleFormat::Adpcm);

    struct AdpcmCursor {
        AdpcmDecoder decoder;
        u32 next = 0;                                 // The first sample that has not been decoded.
        std::array<s16, 2 * samplesPerWord> recent{}; // Those before it, by index modulo the size.
    };

    s32 read(u32 index, AdpcmCursor& from) {
        switch (key.format) {
        case SampleFormat::Pcm8: return static_cast<s8>(mmu_fastRead<ARM7, u8>(key.address + index)) * 256;
        case SampleFormat::Pcm16: return static_cast<s16>(mmu_fastRead<ARM7, u16>(key.address + 2 * index));
        default:
            if (index >= from.next)
                decodeUpTo(index, from);
            return from.recent[index % from.recent.size()];
        }
    }

    s32 readPastEnd(u32 index);
    void decodeUpTo(u32 index, AdpcmCursor& from);
    void decodeWord(AdpcmCursor& from) const;

    SampleKey key;
    AdpcmCursor cursor;
    // The hardware keeps the decoder's state as it passes the loop start. Until then this is the start of the sample.
    AdpcmCursor cursorAtLoop;
};

inline std::array<SampleCacheEntry, spuChannelCount> spuSampleCache;

// The channel's entry, built anew if it stood for another sample.
SampleCacheEntry& sampleCache_get(unsigned channel, const SampleKey& key);

} // namespace kazo::nds
