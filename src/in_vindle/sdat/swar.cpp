#include "in_vindle/sdat/swar.h"

#include "in_vindle/sdat/nds_standard_header.h"

namespace kazo::ncsf {
namespace {

// IMA-ADPCM, the densest format, has two samples to a byte, so only waves that overlap can yield more. A damaged
// length makes a few overlap; thousands of them would fill the memory.
constexpr u64 maxSamplesPerByte = 8;

// Null if it is damaged: the sequence may never play it.
std::shared_ptr<const SWAV> ReadWave(std::span<const u8> file, u32 offset) {
    try {
        ByteReader reader(file);
        reader.Seek(offset);
        const auto wave = std::make_shared<SWAV>();
        wave->Read(reader);
        return wave;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

} // namespace

void SWAR::Read(ByteReader& reader) {
    const auto file = ByteReader(reader).ReadBytes(reader.Remaining());
    ByteReader table(ReadFileTable(reader, "SWAR"));

    std::map<u32, std::shared_ptr<const SWAV>> wavesByOffset = {{0, nullptr}}; // Offset 0 stands for no wave.
    u64 sampleCount = 0;
    for (u32 number = 0; table.Remaining() != 0; ++number) {
        const u32 offset = table.Read<u32>();
        const auto [entry, isNew] = wavesByOffset.try_emplace(offset);
        std::shared_ptr<const SWAV>& wave = entry->second;
        if (isNew && sampleCount < maxSamplesPerByte * file.size()) {
            wave = ReadWave(file, offset);
            sampleCount += wave ? wave->samples.size() : 0;
        }
        if (wave)
            waves[number] = wave;
    }
}

} // namespace kazo::ncsf
