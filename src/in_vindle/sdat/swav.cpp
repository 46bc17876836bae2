/*
 * Reads a wave's header, then decodes all its data into 16-bit samples. The header gives lengths
 * in 32-bit words, and how many samples a word holds depends on the format, so the loop's start is
 * converted case by case. Its length is simply what remains once the samples are decoded.
 */
#include "in_vindle/sdat/swav.h"

#include "common/bits.h"
#include "common/ima_adpcm.h"

namespace kazo::ncsf {

void SWAV::Read(ByteReader& reader) {
    format = WaveFormat{reader.Read<u8>()};
    loop = reader.Read<u8>() != 0;
    sampleRate = reader.Read<u16>();
    timer = reader.Read<u16>();
    const u32 wordsBeforeLoop = reader.Read<u16>();
    const u64 wordsInLoop = reader.Read<u32>();
    // The sum is taken in 64 bits, so that a huge length fails as cut short instead of wrapping to
    // a small one.
    const auto data = reader.ReadBytes((wordsBeforeLoop + wordsInLoop) * sizeof(u32));

    switch (format) {
    case WaveFormat::Pcm8:
        DecodePCM8(data);
        loopStart = wordsBeforeLoop * 4;
        break;
    case WaveFormat::Pcm16:
        DecodePCM16(data);
        loopStart = wordsBeforeLoop * 2;
        break;
    case WaveFormat::ImaAdpcm:
        DecodeADPCM(data);
        // The decoder's header is a word without samples. It counts as part of the loop if nothing precedes that.
        loopStart = wordsBeforeLoop == 0 ? 0 : (wordsBeforeLoop - 1) * 8;
        break;
    default: throw std::runtime_error("SWAV format invalid");
    }
    loopLength = static_cast<u32>(samples.size()) - loopStart;
}

void SWAV::DecodePCM8(std::span<const u8> data) {
    samples.reserve(data.size());
    // The byte becomes the upper half of the sample: 0x80 gives -32768, and 0x7F gives 32512.
    for (const u8 byte : data)
        samples.push_back(static_cast<s16>(byte << 8));
}

void SWAV::DecodePCM16(std::span<const u8> data) {
    samples.reserve(data.size() / sizeof(s16));
    for (ByteReader reader(data); reader.Remaining() != 0;)
        samples.push_back(reader.Read<s16>());
}

void SWAV::DecodeADPCM(std::span<const u8> data) {
    ByteReader reader(data);
    s16 sample = reader.Read<s16>();
    // The header's index may lie outside the step table, so it is clamped before its first use.
    int index = adpcmClampIndex(reader.Read<u16>());

    samples.reserve(reader.Remaining() * 2);
    for (const u8 byte : reader.ReadBytes(reader.Remaining())) {
        // The low half of each byte is the earlier sample. The difference depends on the index
        // before this code moves it on.
        for (const u32 code : {bits<3, 0>(byte), bits<7, 4>(byte)}) {
            sample = clamp16(sample + adpcmDifference(index, code));
            index = adpcmNextIndex(index, code);
            samples.push_back(sample);
        }
    }
}

} // namespace kazo::ncsf
