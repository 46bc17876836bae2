/*
 * Checks the opening of a sequence file and copies its commands out of the image, so that they
 * outlive it.
 */
#include "in_vindle/sdat/sseq.h"

#include "in_vindle/sdat/nds_standard_header.h"

namespace kazo::ncsf {

void SSEQ::Read(ByteReader& reader) {
    constexpr u32 blockHeaderSize = 12;

    const u64 fileStart = reader.Position();
    ReadFileOpening(reader, "SSEQ");
    const u32 blockSize = reader.Read<u32>();
    if (blockSize < blockHeaderSize)
        throw std::runtime_error("SSEQ DATA structure invalid");
    // The offset counts from the start of the file, while the block's size includes its 12-byte
    // header.
    reader.Seek(fileStart + reader.Read<u32>());
    const auto commands = reader.ReadBytes(blockSize - blockHeaderSize);
    data.assign(commands.begin(), commands.end());
}

} // namespace kazo::ncsf
