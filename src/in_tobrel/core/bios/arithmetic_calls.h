// The BIOS calls that compute, or look a number up.
#pragma once

#include "common/ds_sound_tables.h"
#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/firmware.h"
#include "in_tobrel/core/system.h"

#include <cmath>
#include <numbers>

namespace kazo::nds {

// In 64 bits, the most negative number over -1 is no special case; its quotient wraps.
template <Cpu cpu>
u32 bios_divide() {
    auto& R = armcpu(cpu).R;
    const s64 dividend = static_cast<s32>(R[0]);
    const s64 divisor = static_cast<s32>(R[1]);
    if (divisor == 0)
        return 0;
    R[0] = static_cast<u32>(dividend / divisor);
    R[1] = static_cast<u32>(dividend % divisor);
    R[3] = static_cast<u32>(std::abs(dividend / divisor));
    return 6;
}

template <Cpu cpu>
u32 bios_sqrt() {
    armcpu(cpu).R[0] = static_cast<u32>(std::sqrt(static_cast<double>(armcpu(cpu).R[0])));
    return 1;
}

// Over the R2 bytes at R1, read as halfwords, starting from R0. R3 is left with the last halfword.
template <Cpu cpu>
u32 bios_crc16() {
    auto& R = armcpu(cpu).R;
    if (!nds_spendWork(u64{R[2]} * 4))
        return 0;
    u16 crc = static_cast<u16>(R[0]);
    R[3] = 0;
    for (u32 i = 0; i < R[2] / 2; ++i) {
        R[3] = mmu_fastRead<cpu, u16>(R[1] + 2 * i);
        const u8 bytes[] = {static_cast<u8>(R[3]), static_cast<u8>(R[3] >> 8)};
        crc = firmware_crc16(crc, bytes);
    }
    R[0] = crc;
    return 1;
}

// A quarter of a turn.
inline const auto bios_sineTable = [] {
    std::array<u16, 64> table{};
    for (u32 i = 0; i < table.size(); ++i)
        table[i] = static_cast<u16>(std::lround(32767 * std::sin(i * std::numbers::pi / 128)));
    return table;
}();

template <typename Table>
u32 bios_lookUp(const Table& table, const char* name) {
    u32& index = armcpu_arm7.R[0];
    if (index < table.size())
        index = table[index];
    else
        nds_report("Invalid SWI %s: %08X", name, index);
    return 1;
}

inline u32 bios_getSineTable() {
    return bios_lookUp(bios_sineTable, "getSineTab");
}

inline u32 bios_getPitchTable() {
    return bios_lookUp(pitchTable, "getPitchTab");
}

inline u32 bios_getVolumeTable() {
    return bios_lookUp(volumeTable, "getVolumeTab");
}

} // namespace kazo::nds
