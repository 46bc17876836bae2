// What the processor needs of the bus beyond its header, for maps of plain memory blocks only.

#include "in_kestan/cpu/cpu.h"

#include <cstdlib>

namespace kazo::snes {

SnesMemory snesMemory;
SnesCpuState snesCpu;
SnesTimings snesTimings;

// The special accesses abort, so a test that strays outside plain blocks ends at once instead of
// going on with a made-up value.
u8 mem_readSpecial8(MapEntry, u32) {
    std::abort();
}
void mem_writeSpecial8(MapEntry, u8, u32) {
    std::abort();
}
u16 mem_readSpecial16(MapEntry, u32) {
    std::abort();
}
void mem_writeSpecial16(MapEntry, u16, u32, WriteOrder) {
    std::abort();
}
void snes_doHEvent() {
    std::abort();
}

// The low byte is latched between the two reads, and wrap decides where the high byte comes from.
u16 mem_read16Split(u32 address, WrapMode wrap) {
    const u8 low = mem_read8(address);
    busLatch = low;
    return static_cast<u16>(mem_read8(mem_nextAddress(address, wrap)) << 8 | low);
}

// One of the two conditions writes the high byte, before or after the low one.
void mem_write16Split(u16 value, u32 address, WrapMode wrap, WriteOrder order) {
    if (order == WRITE_HIGH_FIRST)
        mem_write8(highByte(value), mem_nextAddress(address, wrap));
    mem_write8(lowByte(value), address);
    if (order == WRITE_LOW_FIRST)
        mem_write8(highByte(value), mem_nextAddress(address, wrap));
}

// Null when the address has no plain block behind it.
u8* mem_blockBase(u32 address) {
    const MapEntry entry = mem_readEntry(address);
    return mem_isBlockBase(entry) ? entry : nullptr;
}

// Keeps PC, bank, access time and code pointer in step after a jump.
void mem_setCodeBase(u32 address) {
    snesRegs.pc24 = address & 0xFFFFFF;
    cpuExec.pbBase = address & 0xFF0000;
    snesCpu.accessCycles = mem_accessTime(address);
    snesCpu.accessCyclesTwice = 2 * snesCpu.accessCycles;
    snesCpu.codeBase = mem_blockBase(address);
}

} // namespace kazo::snes
