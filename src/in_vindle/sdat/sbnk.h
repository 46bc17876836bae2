// An instrument bank: for each program and key, the wave or tone generator to play and the envelope to play it with.
#pragma once

#include "in_vindle/sdat/info_entries.h"

#include <vector>

namespace kazo::ncsf {

struct SWAR;
struct SWAV;

// The types of instruments and of their regions. A region of any other type plays a wave.
enum class InstrumentType : u16 { None = 0, Wave = 1, Square = 2, Noise = 3, DrumSet = 16, KeySplit = 17 };

struct BankRegion {
    u8 lowKey = 0;
    u8 highKey = 0;
    InstrumentType type = InstrumentType::None;
    u16 wave = 0; // For a square wave, its duty.
    u16 archive = 0;
    u8 baseKey = 0;
    u8 attack = 0;
    u8 decay = 0;
    u8 sustain = 0;
    u8 release = 0;
    u8 pan = 0; // 64 is the centre.
};

struct BankInstrument {
    // Reads the table entry at the position of `table`, and the regions that it points to in `file`. If those reach
    // beyond the file, the instrument has none.
    void Read(ByteReader& table, std::span<const u8> file);

    // Null if the key plays nothing.
    const BankRegion* FindRegion(u8 key) const;

    InstrumentType type = InstrumentType::None;
    std::vector<BankRegion> regions;
};

struct SBNK {
    // From the reader's position. Throws std::runtime_error.
    void Read(ByteReader& reader);

    // Null if the region names a wave that is not there.
    const SWAV* FindWave(const BankRegion& region) const;

    std::vector<BankInstrument> instruments; // By program.
    std::array<const SWAR*, INFOEntryBANK::slotCount> waveArchives{};
    INFOEntryBANK info;
};

} // namespace kazo::ncsf
