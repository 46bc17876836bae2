/*
 * Loads what one sequence needs from an SDAT image. The header gives the places of the sections,
 * an INFO record gives a file number, and the FAT turns that into the place to read from. The
 * sequence's record leads to its bank and its player, and the bank's record leads to the wave
 * archives, so each lookup needs the one before it.
 */
#include "in_vindle/sdat/sdat.h"

#include "in_vindle/sdat/nds_standard_header.h"
#include "in_vindle/sdat/sections.h"

namespace kazo::ncsf {
namespace {

struct Directory {
    INFOSection info;
    FATSection fat;
};

Directory ReadDirectory(ByteReader& reader) {
    NDSStandardHeader header;
    header.Read(reader);
    header.Verify("SDAT");

    const auto readOffset = [&] {
        const u32 offset = reader.Read<u32>();
        reader.Skip(4); // The section's size.
        return offset;
    };
    const u32 symbOffset = readOffset();
    const u32 infoOffset = readOffset();
    const u32 fatOffset = readOffset();

    // Offset 0 means that the archive has no names. Reading there would find the header instead of
    // the section, and throw.
    if (symbOffset != 0) {
        reader.Seek(symbOffset);
        SYMBSection::Read(reader);
    }
    Directory directory;
    reader.Seek(infoOffset);
    directory.info.Read(reader);
    reader.Seek(fatOffset);
    directory.fat.Read(reader);
    return directory;
}

template <typename File>
std::unique_ptr<File> ReadFile(ByteReader& reader, const FATSection& fat, const decltype(File::info)& info) {
    auto file = std::make_unique<File>();
    file->info = info;
    reader.Seek(fat.FileOffset(info.fileId));
    file->Read(reader);
    return file;
}

// A missing record reads as zeros. For a bank or a wave archive that means file 0, which may be of the right type.
template <INFOEntry Entry>
Entry FindOrDefault(const INFOSection& info, u32 number) {
    return info.Find<Entry>(number).value_or(Entry{});
}

} // namespace

SDAT::SDAT(ByteReader& reader, u32 sequenceNumber) {
    const auto [info, fat] = ReadDirectory(reader);
    // Comes before the lookup, which would otherwise report an archive without sequences as a
    // missing number.
    if (!info.HasSequences())
        throw std::logic_error("No SSEQ records found in SDAT");
    const auto sequenceInfo = info.Find<INFOEntrySEQ>(sequenceNumber);
    if (!sequenceInfo)
        throw std::range_error("SSEQ of " + std::to_string(sequenceNumber) + " is not found");

    sequence = ReadFile<SSEQ>(reader, fat, *sequenceInfo);
    bank = ReadFile<SBNK>(reader, fat, FindOrDefault<INFOEntryBANK>(info, sequenceInfo->bank));
    // A plain pointer to what `bank` owns. It stays valid if the SDAT is moved, since the object
    // itself stays where it is.
    sequence->bank = bank.get();
    for (std::size_t slot = 0; slot < waveArchives.size(); ++slot) {
        // The numbers come from the bank's INFO record, not from its file. An unused slot passes
        // null on to the bank.
        if (const u16 number = bank->info.waveArchiveNumbers[slot]; number != INFOEntryBANK::noWaveArchive)
            waveArchives[slot] = ReadFile<SWAR>(reader, fat, FindOrDefault<INFOEntryWAVEARC>(info, number));
        bank->waveArchives[slot] = waveArchives[slot].get();
    }

    // A record without channels, or no record at all, allows all 16.
    playerInfo = FindOrDefault<INFOEntryPLAYER>(info, sequenceInfo->playerNumber);
    if (playerInfo.channelMask == 0)
        playerInfo.channelMask = 0xFFFF;
}

} // namespace kazo::ncsf
