/*
 * Reads a bank into instruments with regions of keys, and looks up the region for a key and the
 * wave for a region. The table is read with one reader and the regions with another, so the table
 * advances evenly wherever an entry points. An instrument whose regions cannot be read still keeps
 * its place, because the index is the program number. FindWave depends on `waveArchives`, which
 * Read does not fill.
 */
#include "in_vindle/sdat/sbnk.h"

#include "in_vindle/sdat/nds_standard_header.h"
#include "in_vindle/sdat/swar.h"

#include <algorithm>

namespace kazo::ncsf {
namespace {

// A bank's 16-bit offsets reach some 6,500 regions. Only instruments that share theirs can add up to more, and the
// bank ends where they have added up to this.
constexpr std::size_t maxRegions = 1 << 19;

BankRegion ReadRegion(ByteReader& reader, u8 lowKey, u8 highKey, InstrumentType type) {
    // Braces evaluate their initializers from left to right, so the order of these lines is the
    // order of the fields in the file.
    return {.lowKey = lowKey,
            .highKey = highKey,
            .type = type,
            .wave = reader.Read<u16>(),
            .archive = reader.Read<u16>(),
            .baseKey = reader.Read<u8>(),
            .attack = reader.Read<u8>(),
            .decay = reader.Read<u8>(),
            .sustain = reader.Read<u8>(),
            .release = reader.Read<u8>(),
            .pan = reader.Read<u8>()};
}

BankRegion ReadTypedRegion(ByteReader& reader, u8 lowKey, u8 highKey) {
    const InstrumentType type{reader.Read<u16>()};
    return ReadRegion(reader, lowKey, highKey, type);
}

std::vector<BankRegion> ReadDrumSet(ByteReader& reader) {
    u8 key = reader.Read<u8>();
    const u8 highKey = reader.Read<u8>();
    // Keys 35 to 81 make 47 regions, one for each key.
    std::vector<BankRegion> regions(static_cast<u8>(highKey - key + 1));
    for (BankRegion& region : regions) {
        region = ReadTypedRegion(reader, key, key);
        ++key;
    }
    return regions;
}

std::vector<BankRegion> ReadKeySplit(ByteReader& reader) {
    constexpr std::size_t maxSplits = 8;

    std::vector<BankRegion> regions;
    u8 lowKey = 0;
    // All eight bytes are taken before the loop starts, which leaves the reader at the first
    // region. Upper keys 59 and 127, then 0, make the ranges 0 to 59 and 60 to 127.
    for (const u8 highKey : reader.ReadBytes(maxSplits)) {
        if (highKey == 0)
            break;
        regions.push_back(ReadTypedRegion(reader, lowKey, highKey));
        lowKey = highKey + 1;
    }
    return regions;
}

std::vector<BankRegion> ReadRegions(ByteReader& reader, InstrumentType type) {
    switch (type) {
    case InstrumentType::None: return {};
    case InstrumentType::DrumSet: return ReadDrumSet(reader);
    case InstrumentType::KeySplit: return ReadKeySplit(reader);
    default: return {ReadRegion(reader, 0, 127, type)};
    }
}

} // namespace

void BankInstrument::Read(ByteReader& table, std::span<const u8> file) {
    type = InstrumentType{table.Read<u8>()};
    const u16 offset = table.Read<u16>();
    table.Skip(1);
    try {
        ByteReader reader(file);
        reader.Seek(offset);
        // Assigned only once all have been read, so an exception halfway leaves none rather than a
        // few.
        regions = ReadRegions(reader, type);
    } catch (const std::runtime_error&) {
        // The sequence may never play it.
    }
}

const BankRegion* BankInstrument::FindRegion(u8 key) const {
    if (regions.empty())
        return nullptr;
    switch (type) {
    case InstrumentType::DrumSet:
        if (key < regions.front().lowKey || key > regions.back().highKey)
            return nullptr;
        // Regions follow each other key by key: in a set that starts at 35, key 40 is entry 5.
        return &regions[key - regions.front().lowKey];
    case InstrumentType::KeySplit: {
        const auto split =
            std::find_if(regions.begin(), regions.end(), [&](const BankRegion& each) { return each.highKey >= key; });
        return split == regions.end() ? nullptr : &*split;
    }
    default: return &regions.front(); // Also for keys transposed beyond 127.
    }
}

void SBNK::Read(ByteReader& reader) {
    // Read through a copy, so that `reader` still stands at the header for ReadFileTable. Offsets
    // in the table count from this first byte.
    const auto file = ByteReader(reader).ReadBytes(reader.Remaining());
    ByteReader table(ReadFileTable(reader, "SBNK"));
    for (std::size_t regionCount = 0; table.Remaining() != 0 && regionCount < maxRegions;) {
        BankInstrument& instrument = instruments.emplace_back();
        instrument.Read(table, file);
        regionCount += instrument.regions.size();
    }
}

const SWAV* SBNK::FindWave(const BankRegion& region) const {
    // `archive` is one of the bank's own slots, not a number within the SDAT, and a slot may be
    // empty.
    if (region.archive >= waveArchives.size() || !waveArchives[region.archive])
        return nullptr;
    const auto& waves = waveArchives[region.archive]->waves;
    const auto found = waves.find(region.wave);
    return found == waves.end() ? nullptr : found->second.get();
}

} // namespace kazo::ncsf
