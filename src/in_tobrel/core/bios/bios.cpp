/*
 * Builds the two tables that lead from a BIOS call's number to its native function, one for each
 * processor. One template fills both, first with the calls they share and then with those of a
 * single processor.
 */
#include "in_tobrel/core/bios/bios.h"

#include "in_tobrel/core/bios/arithmetic_calls.h"
#include "in_tobrel/core/bios/memory_calls.h"
#include "in_tobrel/core/bios/system_calls.h"

namespace kazo::nds {
namespace {

template <Cpu cpu>
constexpr SwiTable makeSwiTable() {
    SwiTable table{};
    // Numbers without a call of their own land here, so that no entry is left null.
    table.fill(bios_nop);
    table[0x03] = bios_waitByLoop<cpu>;
    table[0x04] = bios_intrWait<cpu>;
    table[0x05] = bios_vblankIntrWait<cpu>;
    table[0x06] = bios_halt<cpu>;
    table[0x09] = bios_divide<cpu>;
    table[0x0B] = bios_cpuSet<cpu>;
    table[0x0C] = bios_cpuFastSet<cpu>;
    table[0x0D] = bios_sqrt<cpu>;
    table[0x0E] = bios_crc16<cpu>;
    table[0x0F] = bios_isDebugger<cpu>;
    table[0x10] = bios_bitUnPack<cpu>;
    table[0x11] = bios_lz77UnComp<cpu, u8>;
    table[0x12] = bios_lz77UnComp<cpu, u16>;
    table[0x13] = bios_huffUnComp<cpu>;
    table[0x14] = bios_rlUnComp<cpu, u8>;
    table[0x15] = bios_rlUnComp<cpu, u16>;
    // The same number can differ by processor: 0x1F is bios_customPost on the ARM9 and
    // bios_customHalt on the ARM7.
    if (cpu == ARM9) {
        table[0x16] = bios_diffUnFilter<u8>;
        table[0x18] = bios_diffUnFilter<u16>;
        table[0x1F] = bios_customPost;
    } else {
        table[0x07] = bios_sleep;
        table[0x08] = bios_soundBias;
        table[0x1A] = bios_getSineTable;
        table[0x1B] = bios_getPitchTable;
        table[0x1C] = bios_getVolumeTable;
        table[0x1D] = bios_getBootProcs;
        table[0x1F] = bios_customHalt;
    }
    return table;
}

} // namespace

// Filled at compile time, so the tables are ready before any dynamic initializer runs.
constinit const SwiTable bios_swiTableArm9 = makeSwiTable<ARM9>();
constinit const SwiTable bios_swiTableArm7 = makeSwiTable<ARM7>();

} // namespace kazo::nds
