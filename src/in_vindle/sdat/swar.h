// A wave archive: the waves of a bank, by number. All are decoded at once, played or not.
#pragma once

#include "in_vindle/sdat/info_entries.h"
#include "in_vindle/sdat/swav.h"

#include <map>
#include <memory>

namespace kazo::ncsf {

struct SWAR {
    // From the reader's position. Throws std::runtime_error, but not for a damaged wave: that is left out.
    void Read(ByteReader& reader);

    // Numbers that point at the same record share one wave.
    std::map<u32, std::shared_ptr<const SWAV>> waves;
    INFOEntryWAVEARC info;
};

} // namespace kazo::ncsf
