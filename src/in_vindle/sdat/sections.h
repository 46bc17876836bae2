// The three directories of an SDAT: names, records and file offsets. They are views of the image, and a record is read
// only when it is asked for, so the size of an archive and damage to its other sequences cost nothing.
#pragma once

#include "in_vindle/sdat/info_entries.h"

#include <optional>

namespace kazo::ncsf {

// Each Read starts at the reader's position, and throws std::runtime_error.

// Playback needs no names, so nothing is kept.
struct SYMBSection {
    static void Read(ByteReader& reader);
};

class INFOSection {
public:
    void Read(ByteReader& reader);

    bool HasSequences() const;

    template <INFOEntry Entry>
    std::optional<Entry> Find(u32 number) const {
        const u32 offset = RecordOffset(Entry::list, number);
        if (offset == 0)
            return std::nullopt;
        ByteReader reader(section);
        reader.Seek(offset);
        Entry entry;
        entry.Read(reader);
        return entry;
    }

private:
    std::span<const u8> RecordOffsets(unsigned list) const;
    // 0 if there is no such record.
    u32 RecordOffset(unsigned list, u32 number) const;

    std::span<const u8> section; // Up to the end of the image.
    std::array<u32, 8> listOffsets{};
};

class FATSection {
public:
    void Read(ByteReader& reader);

    // From the start of the image. Throws std::runtime_error if there is no such file.
    u32 FileOffset(u32 fileId) const;

private:
    std::span<const u8> records;
};

} // namespace kazo::ncsf
