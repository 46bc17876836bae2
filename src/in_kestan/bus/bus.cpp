/*
 * Handles the accesses that the inline functions of bus.h cannot finish themselves: map entries
 * that are a block kind instead of a host base, and words whose two bytes need separate accesses.
 * Each path picks the processor registers, the PPU registers or battery RAM by kind, and falls
 * back on busLatch when a read finds none of them. Time is charged after the access it belongs to.
 * The last functions use the same map without charging anything, so that DMA and the processor can
 * read host memory directly.
 */
#include "in_kestan/bus/bus.h"

#include "in_kestan/bus/cpuio.h"
#include "in_kestan/bus/ppu.h"
#include "in_kestan/cpu/cpu.h"

namespace kazo::snes {

namespace {

// The B-bus registers, which a running DMA owns.
bool inBBus(u32 address) {
    // The bank is masked off, so 0x802118 counts just as 0x002118 does.
    return (address & 0xFF00) == 0x2100;
}

u8* sramByte(BlockKind kind, u32 address) {
    // The offset is already masked to the RAM's size, so larger addresses mirror. A mask of 0
    // makes it offset 0, which is why writes test the mask first.
    return snesMemory.sram.get() + mem_sramOffset(kind, address);
}

bool isSram(BlockKind kind) {
    return kind == BLOCK_LOROM_SRAM || kind == BLOCK_HIROM_SRAM;
}

// Code and data of battery RAM are reached directly only while a whole 4 KB block of it is contiguous.
bool sramIsDirect() {
    // With a mask of 0x7FF, offset 0x800 falls back to 0 in the middle of a block, so a plain
    // pointer would run past the mirror.
    return (snesMemory.sramAddrMask & 0xFFF) == 0xFFF;
}

// Charging after each byte lets events that come due fall between the two halves of a word.
void ppuWriteCharged(u8 value, u32 address) {
    ppu_write(value, address & 0xFFFF);
    snes_addCycles(mem_accessTime(address));
}

void cpuioWriteCharged(u8 value, u32 address) {
    cpuio_write(value, address & 0xFFFF);
    snes_addCycles(mem_accessTime(address));
}

// Plain address + 1 is enough here, because mem_write16 has already split words that start at the
// last byte of a 4 KB block.
template <void (*write)(u8, u32)>
void writePair(u16 value, u32 address, WriteOrder order) {
    if (order == WRITE_LOW_FIRST) {
        write(lowByte(value), address);
        write(highByte(value), address + 1);
    } else {
        write(highByte(value), address + 1);
        write(lowByte(value), address);
    }
}

} // namespace

u8 mem_readSpecial8(MapEntry entry, u32 address) {
    const BlockKind kind = mem_blockKind(entry);
    u8 value = busLatch;
    switch (kind) {
    case BLOCK_CPU_REGS: value = cpuio_read(address & 0xFFFF); break;
    case BLOCK_PPU_REGS:
        // A B-bus read during DMA leaves before the charge below and yields the latch.
        if (snesCpu.anyDmaActive && inBBus(address))
            return busLatch;
        value = ppu_read(address & 0xFFFF);
        break;
    case BLOCK_LOROM_SRAM:
    case BLOCK_HIROM_SRAM: value = *sramByte(kind, address); break;
    default: break;
    }
    snes_addCycles(mem_accessTime(address));
    return value;
}

void mem_writeSpecial8(MapEntry entry, u8 value, u32 address) {
    const BlockKind kind = mem_blockKind(entry);
    switch (kind) {
    case BLOCK_CPU_REGS: cpuio_write(value, address & 0xFFFF); break;
    case BLOCK_PPU_REGS:
        if (snesCpu.anyDmaActive && inBBus(address))
            return;
        ppu_write(value, address & 0xFFFF);
        break;
    case BLOCK_LOROM_SRAM:
    case BLOCK_HIROM_SRAM:
        // Without battery RAM the write is dropped, but its time is still charged.
        if (snesMemory.sramAddrMask != 0)
            *sramByte(kind, address) = value;
        break;
    default: break;
    }
    snes_addCycles(mem_accessTime(address));
}

u16 mem_read16Split(u32 address, WrapMode wrap) {
    const u8 low = mem_read8(address);
    // The second read may find nothing mapped, and must then see the byte just read.
    busLatch = low;
    const u8 high = mem_read8(mem_nextAddress(address, wrap));
    return static_cast<u16>(high << 8 | low);
}

u16 mem_readSpecial16(MapEntry entry, u32 address) {
    const BlockKind kind = mem_blockKind(entry);
    const s32 time = mem_accessTime(address);
    switch (kind) {
    case BLOCK_CPU_REGS: {
        const u8 low = cpuio_read(address & 0xFFFF);
        // The first byte's time passes before the second is read, so the high byte can reflect an
        // event that came due in between.
        snes_addCycles(time);
        const u8 high = cpuio_read((address + 1) & 0xFFFF);
        snes_addCycles(time);
        return static_cast<u16>(high << 8 | low);
    }
    case BLOCK_PPU_REGS: {
        // Byte accesses repeat the B-bus test for each half, since a word at 0x20FF has only its
        // high byte on the B bus.
        if (snesCpu.anyDmaActive)
            return mem_read16Split(address, noWrap);
        const u8 low = ppu_read(address & 0xFFFF);
        snes_addCycles(time);
        const u8 high = ppu_read((address + 1) & 0xFFFF);
        snes_addCycles(time);
        return static_cast<u16>(high << 8 | low);
    }
    case BLOCK_LOROM_SRAM:
    case BLOCK_HIROM_SRAM: {
        // When blocks are not contiguous each byte gets its own masked offset: with mask 0x7FF, a
        // word at offset 0x7FF takes its high byte from offset 0.
        const u16 value = sramIsDirect()
                              ? loadLE<u16>(sramByte(kind, address))
                              : static_cast<u16>(*sramByte(kind, address + 1) << 8 | *sramByte(kind, address));
        snes_addCycles(2 * time);
        return value;
    }
    default: snes_addCycles(2 * time); return static_cast<u16>(busLatch << 8 | busLatch);
    }
}

void mem_write16Split(u16 value, u32 address, WrapMode wrap, WriteOrder order) {
    // The wrap decides where the high byte goes, the order only when: 0x00FFFF pairs with 0x000000
    // under bankWrap and with 0x010000 under noWrap.
    const u32 second = mem_nextAddress(address, wrap);
    if (order == WRITE_LOW_FIRST) {
        mem_write8(lowByte(value), address);
        mem_write8(highByte(value), second);
    } else {
        mem_write8(highByte(value), second);
        mem_write8(lowByte(value), address);
    }
}

void mem_writeSpecial16(MapEntry entry, u16 value, u32 address, WriteOrder order) {
    const BlockKind kind = mem_blockKind(entry);
    switch (kind) {
    case BLOCK_CPU_REGS: return writePair<cpuioWriteCharged>(value, address, order);
    case BLOCK_PPU_REGS:
        if (snesCpu.anyDmaActive) {
            for (const u32 target : {address, address + 1}) {
                // A word at 0x20FF still writes its low byte, while the high byte aimed at 0x2100
                // is dropped.
                if (!inBBus(target))
                    ppu_write(target == address ? lowByte(value) : highByte(value), target & 0xFFFF);
            }
            return;
        }
        return writePair<ppuWriteCharged>(value, address, order);
    case BLOCK_LOROM_SRAM:
    case BLOCK_HIROM_SRAM:
        if (snesMemory.sramAddrMask != 0) {
            if (sramIsDirect()) {
                storeLE<u16>(sramByte(kind, address), value);
            } else {
                *sramByte(kind, address) = lowByte(value);
                *sramByte(kind, address + 1) = highByte(value);
            }
        }
        break;
    default: break;
    }
    // Both bytes are charged together here; the register cases have returned by now because their
    // helpers charge for themselves.
    snes_addCycles(2 * mem_accessTime(address));
}

u8* mem_blockBase(u32 address) {
    const MapEntry entry = mem_readEntry(address);
    if (mem_isBlockBase(entry))
        return entry;
    const BlockKind kind = mem_blockKind(entry);
    if (!isSram(kind) || !sramIsDirect())
        return nullptr;
    // Offset 0 of the block may lie outside the battery RAM; only the block's own offsets are ever added.
    const auto byte = reinterpret_cast<std::uintptr_t>(sramByte(kind, address));
    // The sum is done on integers because the result may lie before the array. For LoROM address
    // 0x702345 and mask 0x1FFF the byte is at 0x345, so the base is 0x2000 below the RAM, and
    // adding 0x2345 lands on 0x345 again.
    return reinterpret_cast<u8*>(byte - (address & 0xFFFF));
}

u8* mem_directPointer(u32 address) {
    const MapEntry entry = mem_readEntry(address);
    if (mem_isBlockBase(entry))
        return entry + (address & 0xFFFF);
    const BlockKind kind = mem_blockKind(entry);
    if (!isSram(kind) || !sramIsDirect())
        return nullptr;
    // This points at the byte itself, so a caller may advance it only to the end of the 4 KB
    // block.
    return sramByte(kind, address);
}

void mem_setCodeBase(u32 address) {
    snesRegs.pc24 = address & 0xFFFFFF;
    cpuExec.pbBase = address & 0xFF0000;
    // These cached values depend on both the address and the ROM speed, so a change of either has
    // to come through here.
    snesCpu.accessCycles = mem_accessTime(address);
    snesCpu.accessCyclesTwice = 2 * snesCpu.accessCycles;
    snesCpu.codeBase = mem_blockBase(address);
}

} // namespace kazo::snes
