// One wave. Whatever its format, it is turned into 16-bit samples as it is read, so that rendering decodes nothing.
#pragma once

#include "common/byte_reader.h"

#include <vector>

namespace kazo::ncsf {

// As the sound unit numbers them. No wave has the last, which selects a channel's tone generator.
enum class WaveFormat : u8 { Pcm8, Pcm16, ImaAdpcm, Psg };

struct SWAV {
    // From the reader's position to the end of the wave's data. Throws std::runtime_error if the wave is cut short or
    // of an unknown format.
    void Read(ByteReader& reader);

    WaveFormat format = WaveFormat::Pcm8;
    bool loop = false;
    u16 sampleRate = 0; // For information: the pitch follows from `timer`.
    u16 timer = 0;      // Cycles of the sound unit's clock per sample.
    // In samples. Together they are the size of `samples`.
    u32 loopStart = 0;
    u32 loopLength = 0;
    std::vector<s16> samples;

private:
    void DecodePCM8(std::span<const u8> data);
    void DecodePCM16(std::span<const u8> data);
    void DecodeADPCM(std::span<const u8> data);
};

} // namespace kazo::ncsf
