#include "common/ds_sound_tables.h"

#include <algorithm>
#include <cmath>

namespace kazo {

const std::array<u16, 768> pitchTable = [] {
    std::array<u16, 768> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<u16>(std::lround(65536 * (std::exp2(i / 768.0) - 1)));
    return table;
}();

const std::array<u8, 724> volumeTable = [] {
    std::array<u8, 724> table{};
    for (int level = 0; level < std::ssize(table); ++level) {
        const int divisor = 1 << volumeShiftBits(volumeShiftCode(level));
        table[level] =
            static_cast<u8>(std::min(127L, std::lround(128 * std::pow(10, (level - 723) / 200.0) * divisor)));
    }
    // The hardware takes 127 for 128, which would make these as loud as the next level.
    for (const int level : {602, 662, 722})
        table[level] = 126;
    return table;
}();

} // namespace kazo
