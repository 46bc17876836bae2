// The 16 bytes that open an SDAT and each of its files, and the four-character names that open their blocks. The sizes
// in the header are not looked at.
#pragma once

#include "common/byte_reader.h"

#include <string>
#include <string_view>

namespace kazo::ncsf {

struct NDSStandardHeader {
    // A byte-order mark and version 1.0.
    static constexpr u32 standardMagic = 0x0100FEFF;

    void Read(ByteReader& reader);
    // Throws std::runtime_error.
    void Verify(std::string_view expectedType, u32 expectedMagic = standardMagic) const;

    std::string type;
    u32 magic = 0;
};

std::string ReadBlockName(ByteReader& reader);

// Passes the header and the name of the DATA block that an SSEQ, SBNK or SWAR begins with. Throws std::runtime_error.
void ReadFileOpening(ByteReader& reader, std::string_view type);

// Passes all that precedes the table of an SBNK or SWAR, and returns the table. Programs and wave numbers have 16 bits,
// so entries beyond those are left out.
std::span<const u8> ReadFileTable(ByteReader& reader, std::string_view type);

inline constexpr std::size_t fileTableEntrySize = 4;

} // namespace kazo::ncsf
