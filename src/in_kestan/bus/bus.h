// The memory bus: every access of the processor, the DMA unit and the main loop finds its target through the block
// map, is charged the access time of its address and runs the line events that have come due.
#pragma once

#include "common/bytes.h"
#include "in_kestan/bus/memory.h"
#include "in_kestan/bus/timing.h"

namespace kazo::snes {

// Where the second byte of a word lies.
enum WrapMode : u8 {
    noWrap = 0,   // the next address
    bankWrap = 1, // the low 16 bits wrap, the bank stays
    pageWrap = 2, // the low 8 bits wrap
};

enum WriteOrder : u8 { WRITE_LOW_FIRST = 0, WRITE_HIGH_FIRST = 1 };

// Master cycles of one access to `address`: slow and fast ROM, work RAM and the two register speeds.
inline s32 mem_accessTime(u32 address) {
    if (address & 0x408000)
        return (address & 0x800000) ? snesCpu.fastRomCycles : 8;
    if ((address - 0x2000) & 0x4000)
        return 8;
    if ((address & 0x7E00) == 0x4000)
        return 12;
    return 6;
}

// The byte of battery RAM that a map entry of either SRAM kind reaches.
inline u32 mem_sramOffset(BlockKind kind, u32 address) {
    const u32 place = kind == BLOCK_LOROM_SRAM ? (((address >> 1) & 0x7F8000) | (address & 0x7FFF))
                                               : ((address & 0x7FFF) - 0x6000 + ((address >> 3) & 0x1E000));
    return place & snesMemory.sramAddrMask;
}

u8 mem_readSpecial8(MapEntry entry, u32 address);
void mem_writeSpecial8(MapEntry entry, u8 value, u32 address);
u16 mem_readSpecial16(MapEntry entry, u32 address);
void mem_writeSpecial16(MapEntry entry, u16 value, u32 address, WriteOrder order);

inline MapEntry mem_readEntry(u32 address) {
    return snesMemory.readMap[(address >> 12) & 0xFFF];
}

inline MapEntry mem_writeEntry(u32 address) {
    return snesMemory.writeMap[(address >> 12) & 0xFFF];
}

inline u8 mem_read8(u32 address) {
    const MapEntry entry = mem_readEntry(address);
    if (!mem_isBlockBase(entry))
        return mem_readSpecial8(entry, address);
    const u8 value = entry[address & 0xFFFF];
    snes_addCycles(mem_accessTime(address));
    return value;
}

inline void mem_write8(u8 value, u32 address) {
    const MapEntry entry = mem_writeEntry(address);
    if (!mem_isBlockBase(entry))
        return mem_writeSpecial8(entry, value, address);
    entry[address & 0xFFFF] = value;
    snes_addCycles(mem_accessTime(address));
}

// The address of a word's second byte.
inline u32 mem_nextAddress(u32 address, WrapMode wrap) {
    switch (wrap) {
    case bankWrap: return (address & 0xFF0000) | ((address + 1) & 0xFFFF);
    case pageWrap: return (address & 0xFFFF00) | ((address + 1) & 0xFF);
    default: return address + 1;
    }
}

// Whether the word's two bytes may lie in different blocks: it is then two byte accesses.
inline bool mem_wordSplits(u32 address, WrapMode wrap) {
    const u32 end = wrap == pageWrap ? 0xFF : 0xFFF;
    return (address & end) == end;
}

u16 mem_read16Split(u32 address, WrapMode wrap);

inline u16 mem_read16(u32 address, WrapMode wrap) {
    if (mem_wordSplits(address, wrap))
        return mem_read16Split(address, wrap);
    const MapEntry entry = mem_readEntry(address);
    if (!mem_isBlockBase(entry))
        return mem_readSpecial16(entry, address);
    const u16 value = loadLE<u16>(entry + (address & 0xFFFF));
    snes_addCycles(2 * mem_accessTime(address));
    return value;
}

void mem_write16Split(u16 value, u32 address, WrapMode wrap, WriteOrder order);

inline void mem_write16(u16 value, u32 address, WrapMode wrap, WriteOrder order) {
    if (mem_wordSplits(address, wrap))
        return mem_write16Split(value, address, wrap, order);
    const MapEntry entry = mem_writeEntry(address);
    if (!mem_isBlockBase(entry))
        return mem_writeSpecial16(entry, value, address, order);
    storeLE<u16>(entry + (address & 0xFFFF), value);
    snes_addCycles(2 * mem_accessTime(address));
}

// The host address of offset 0 of the block that holds `address`, when code and data may be read there directly.
u8* mem_blockBase(u32 address);
// The host address of the byte itself, or null.
u8* mem_directPointer(u32 address);
// The program counter moves to `address` (bank included): its access time and direct block follow.
void mem_setCodeBase(u32 address);

} // namespace kazo::snes
