/*
 * Reads the sections of an SDAT as views, and looks records up in them by number. Each section
 * opens with its name and size; INFO then has eight list offsets, each leading to a count and a
 * table of record offsets, while FAT has a count and fixed-size records. The views own nothing, so
 * the image must outlive them.
 */
#include "in_vindle/sdat/sections.h"

#include "in_vindle/sdat/nds_standard_header.h"

#include <algorithm>

namespace kazo::ncsf {
namespace {

constexpr std::size_t fatRecordSize = 16;

// The message drops the padding of a short name: "FAT " is reported as "FAT".
void ReadSectionOpening(ByteReader& reader, std::string_view name) {
    if (ReadBlockName(reader) != name)
        throw std::runtime_error("SDAT " + std::string(name.substr(0, name.find(' '))) + " Section invalid");
    reader.Skip(4); // The section's size.
}

} // namespace

void SYMBSection::Read(ByteReader& reader) {
    ReadSectionOpening(reader, "SYMB");
}

void INFOSection::Read(ByteReader& reader) {
    // Taken through a copy of the reader, before the name is consumed, because the offsets inside
    // INFO count from the section's start.
    section = ByteReader(reader).ReadBytes(reader.Remaining());
    ReadSectionOpening(reader, "INFO");
    for (u32& offset : listOffsets)
        offset = reader.Read<u32>();
}

bool INFOSection::HasSequences() const {
    const auto offsets = RecordOffsets(INFOEntrySEQ::list);
    return std::any_of(offsets.begin(), offsets.end(), [](u8 byte) { return byte != 0; });
}

std::span<const u8> INFOSection::RecordOffsets(unsigned list) const {
    if (listOffsets[list] == 0)
        return {};
    ByteReader reader(section);
    reader.Seek(listOffsets[list]);
    // Widened first: a count of 0x40000000 times 4 would wrap to 0 in 32 bits, and pass for an
    // empty list.
    return reader.ReadBytes(u64{reader.Read<u32>()} * sizeof(u32));
}

u32 INFOSection::RecordOffset(unsigned list, u32 number) const {
    const auto offsets = RecordOffsets(list);
    // A number past the end gives 0, just like an empty entry in the table.
    return number < offsets.size() / sizeof(u32) ? loadLE<u32>(&offsets[number * sizeof(u32)]) : 0;
}

void FATSection::Read(ByteReader& reader) {
    ReadSectionOpening(reader, "FAT ");
    records = reader.ReadBytes(u64{reader.Read<u32>()} * fatRecordSize);
}

u32 FATSection::FileOffset(u32 fileId) const {
    if (fileId >= records.size() / fatRecordSize)
        throw std::runtime_error("File " + std::to_string(fileId) + " is not in the SDAT");
    return loadLE<u32>(&records[fileId * fatRecordSize]);
}

} // namespace kazo::ncsf
