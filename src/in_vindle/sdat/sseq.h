// A sequence file: the commands of all its tracks, in one run of bytes.
#pragma once

#include "in_vindle/sdat/info_entries.h"

namespace kazo::ncsf {

struct SBNK;

struct SSEQ {
    // From the reader's position. Throws std::runtime_error.
    void Read(ByteReader& reader);

    Bytes data;
    const SBNK* bank = nullptr;
    INFOEntrySEQ info;
};

} // namespace kazo::ncsf
