/*
 * Checks how an SDAT and its files begin, and leaves the reader behind what was checked, so the
 * calls have to follow the order of the bytes.
 */
#include "in_vindle/sdat/nds_standard_header.h"

#include <algorithm>

namespace kazo::ncsf {

void NDSStandardHeader::Read(ByteReader& reader) {
    type = ReadBlockName(reader);
    magic = reader.Read<u32>();
    reader.Skip(8); // File size, header size, number of blocks.
}

void NDSStandardHeader::Verify(std::string_view expectedType, u32 expectedMagic) const {
    if (type != expectedType || magic != expectedMagic)
        throw std::runtime_error("NDS Standard Header for " + std::string(expectedType) + " invalid");
}

std::string ReadBlockName(ByteReader& reader) {
    const auto name = reader.ReadBytes(4);
    return {name.begin(), name.end()};
}

void ReadFileOpening(ByteReader& reader, std::string_view type) {
    NDSStandardHeader header;
    header.Read(reader);
    header.Verify(type);
    if (ReadBlockName(reader) != "DATA")
        throw std::runtime_error(std::string(type) + " DATA structure invalid");
}

std::span<const u8> ReadFileTable(ByteReader& reader, std::string_view type) {
    constexpr std::size_t reachableEntries = 0x10000;

    ReadFileOpening(reader, type);
    reader.Skip(4 + 32); // The block's size, and room for the sound driver's pointers.
    // Widened before the multiplication: in 32 bits, 0x40000001 entries of 4 bytes would wrap
    // round to 4 bytes.
    const auto table = reader.ReadBytes(u64{reader.Read<u32>()} * fileTableEntrySize);
    // Only the returned span is cut, to at most 0x40000 bytes. The reader has passed the whole
    // table.
    return table.first(std::min(table.size(), reachableEntries * fileTableEntrySize));
}

} // namespace kazo::ncsf
