// The records of an SDAT's INFO section, as far as playing one sequence needs them. Sequence archives, groups and
// streams are left out.
#pragma once

#include "common/byte_reader.h"

#include <array>
#include <concepts>

namespace kazo::ncsf {

// `list` is the place of the entry's list among the eight of the section.
template <typename T>
concept INFOEntry = requires(T entry, ByteReader& reader) {
    { T::list } -> std::convertible_to<unsigned>;
    entry.Read(reader);
};

struct INFOEntrySEQ {
    static constexpr unsigned list = 0;

    void Read(ByteReader& reader) {
        fileId = reader.Read<u32>();
        bank = reader.Read<u16>();
        volume = reader.Read<u8>();
        if (volume == 0)
            volume = 127;
        reader.Skip(2); // Channel priority, player priority.
        playerNumber = reader.Read<u8>();
    }

    u32 fileId = 0;
    u16 bank = 0;
    u8 volume = 0;
    u8 playerNumber = 0;
};

struct INFOEntryBANK {
    static constexpr unsigned list = 2;
    static constexpr std::size_t slotCount = 4;
    static constexpr u16 noWaveArchive = 0xFFFF;

    void Read(ByteReader& reader) {
        fileId = reader.Read<u32>();
        for (u16& number : waveArchiveNumbers)
            number = reader.Read<u16>();
    }

    u32 fileId = 0;
    std::array<u16, slotCount> waveArchiveNumbers{};
};

struct INFOEntryWAVEARC {
    static constexpr unsigned list = 3;

    void Read(ByteReader& reader) { fileId = reader.Read<u32>(); }

    u32 fileId = 0;
};

struct INFOEntryPLAYER {
    static constexpr unsigned list = 4;

    void Read(ByteReader& reader) {
        reader.Skip(2); // How many sequences may play at once, padding.
        channelMask = reader.Read<u16>();
    }

    u16 channelMask = 0;
};

} // namespace kazo::ncsf
