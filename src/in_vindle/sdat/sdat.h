// What one sequence needs out of a sound archive (SDAT): its commands, its bank, the bank's wave archives and the
// channels that it may use. The rest of the archive is not looked at, and the image is not needed afterwards.
#pragma once

#include "in_vindle/sdat/sbnk.h"
#include "in_vindle/sdat/sseq.h"
#include "in_vindle/sdat/swar.h"

#include <memory>

namespace kazo::ncsf {

struct SDAT {
    // `reader` is at the start of the image. Throws std::logic_error if the archive has no sequences, std::range_error
    // if it lacks this one, and std::runtime_error if it is malformed.
    SDAT(ByteReader& reader, u32 sequenceNumber);

    std::unique_ptr<SSEQ> sequence;
    std::unique_ptr<SBNK> bank;
    std::array<std::unique_ptr<SWAR>, INFOEntryBANK::slotCount> waveArchives; // Null where the bank names none.
    INFOEntryPLAYER playerInfo;                                               // Its channel mask is never 0.
};

} // namespace kazo::ncsf
