/*
 * Serves the register page 0x2100-0x21FF for the processor and for DMA. `ppu_read` and `ppu_write`
 * first settle whether the access gets through, then hand it to a switch over the address. Most
 * state lives in `snesPpu`, while the register shadow supplies the previous byte of a register and
 * some read results. Several reads return through `ppuLatch1` or `ppuLatch2`, which keep the byte
 * so that a later read can pick up leftover bits. `ppu_reset` writes the shadow, so the memories
 * must be allocated before it runs.
 */
#include "in_kestan/bus/ppu.h"

#include "in_kestan/apu/apu.h"
#include "in_kestan/bus/dma.h"
#include "in_kestan/bus/memory.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/cpu/cpu.h"
#include "in_kestan/snes_settings.h"

#include <cstring>

namespace kazo::snes {

SnesPpuState snesPpu;

namespace {

// The word that VRAM address `address` reaches after the remapping that 0x2115 chose.
u32 vramWord(u16 address) {
    const SnesPpuState& p = snesPpu;
    if (p.vramRemapCount == 0)
        return address & 0x7FFF;
    const u32 r = address & p.vramRemapMask;
    // The low `vramRemapShift` bits of the address move up by three, and the three bits above them
    // drop to the bottom. With a count of 32, shift 5 and mask 0xFF, address 0x1021 gives 0x1000 +
    // 1 + 8 = 0x1009.
    return (address & ~p.vramRemapMask) + (r >> p.vramRemapShift) + ((r & (p.vramRemapCount - 1)) << 3);
}

u8& vramByte(u32 word, u32 high) {
    // The mask wraps a word address that still has bit 15 set, as the remapped path can return:
    // word 0x8000 lands on byte 0.
    return snesMemory.vram[(2 * word + high) & 0xFFFF];
}

void stepVramAddress() {
    snesPpu.vramAddress = static_cast<u16>(snesPpu.vramAddress + snesPpu.vramIncrement);
}

u8 readOam() {
    SnesPpuState& p = snesPpu;
    const u32 a = p.oamAddr;
    const u32 second = p.oamByteSelect & 1;
    u8 value;
    // Bit 8 selects the 32-byte high table, which repeats every 16 words. The address steps only
    // after the second byte of a word; 0xFF runs on into the high table and 0x1FF wraps to 0.
    if (a & 0x100) {
        value = p.oamData[512 + 2 * (a & 0x0F) + second];
        if (second)
            p.oamAddr = (a + 1) & 0x1FF;
    } else {
        value = p.oamData[2 * a + second];
        if (second)
            p.oamAddr = static_cast<u16>(a + 1);
    }
    p.oamByteSelect ^= 1;
    return value;
}

// A DMA drives the B bus in one direction: an access the other way finds nothing.
bool dmaBlocks(bool reading) {
    const s32 channel = snesCpu.activeDmaChannel;
    return channel >= 0 && snesDma[channel].toABus != reading;
}

u8 readWramPort() {
    // The address stays put here, so the refused access does not shift later ones.
    if (snesCpu.dmaTouchesWram)
        return busLatch;
    SnesPpuState& p = snesPpu;
    const u8 value = snesMemory.ram[p.wramAddress];
    p.wramAddress = (p.wramAddress + 1) & 0x1FFFF;
    return value;
}

// Counter reads: the first of a pair gives 0, the second the open-bus bits.
u8 readCounter(bool& second) {
    SnesPpuState& p = snesPpu;
    if (second)
        p.ppuLatch2 &= 0xFE;
    else
        p.ppuLatch2 = 0;
    second = !second;
    return p.ppuLatch2;
}

u8 readMultiplier(u32 address) {
    SnesPpuState& p = snesPpu;
    u8* const shadow = snesMemory.regShadow;
    if (p.multiplyPending) {
        // Only the last byte written to 0x211C counts as the second factor. With `m7a` at 256 and
        // that byte 0xFF (-1), the product -256 is stored as 0x00, 0xFF, 0xFF. It is worked out at
        // the first read after a change and then served from the shadow.
        const s32 product = p.m7a * static_cast<s8>(highByte(static_cast<u16>(p.m7b)));
        shadow[0x2134] = static_cast<u8>(product);
        shadow[0x2135] = static_cast<u8>(product >> 8);
        shadow[0x2136] = static_cast<u8>(product >> 16);
        p.multiplyPending = false;
    }
    return shadow[address];
}

u8 readPpuRegister(u32 address) {
    SnesPpuState& p = snesPpu;
    u8* const shadow = snesMemory.regShadow;
    switch (address) {
    case 0x2104 ... 0x2106:
    case 0x2108 ... 0x210A:
    case 0x2114 ... 0x2116:
    case 0x2118 ... 0x211A:
    case 0x2124 ... 0x2126:
    case 0x2128 ... 0x212A:
    case 0x2137: return p.ppuLatch1;
    case 0x2134 ... 0x2136: return p.ppuLatch1 = readMultiplier(address);
    case 0x2138: return p.ppuLatch1 = readOam();
    case 0x2139:
    case 0x213A: {
        const bool high = address == 0x213A;
        p.ppuLatch1 = high ? highByte(p.vramReadLatch) : lowByte(p.vramReadLatch);
        // The latch is refilled before the address steps, so it trails by one word. After address
        // A is set, reads that step each time return A, A again, then A+1.
        if (p.vramHigh == high) {
            ppu_prefetchVram();
            stepVramAddress();
        }
        return p.ppuLatch1;
    }
    case 0x213B: {
        const u16 colour = p.cgData[p.cgAddress];
        u8 value;
        if (!p.cgByteSelect) {
            value = lowByte(colour);
        } else {
            // Colours have 15 bits, so bit 7 of the high byte comes from the last value left in
            // `ppuLatch2`. The 8-bit address wraps from 255 to 0.
            value = static_cast<u8>((p.ppuLatch2 & 0x80) | (highByte(colour) & 0x7F));
            ++p.cgAddress;
        }
        p.cgByteSelect = !p.cgByteSelect;
        return p.ppuLatch2 = value;
    }
    case 0x213C: return readCounter(p.hCounterByte);
    case 0x213D: return readCounter(p.vCounterByte);
    case 0x213E: return p.ppuLatch1 = static_cast<u8>((p.ppuLatch1 & 0x10) | ppu1Version);
    case 0x213F: {
        // Reading this status restarts both counter pairs at their first byte. Bit 6 is reported
        // once and then cleared; bit 7 is flipped by `endLine` at each frame wrap.
        p.hCounterByte = p.vCounterByte = false;
        const u8 value = static_cast<u8>((snesSettings.pal ? 0x10 : 0) | (shadow[0x213F] & 0xC0) | ppu2Version |
                                         (p.ppuLatch2 & 0x20));
        shadow[0x213F] &= ~0x40;
        return p.ppuLatch2 = value;
    }
    case 0x2140 ... 0x217F: return apu_portRead(address & 3);
    case 0x2180: return readWramPort();
    default: return busLatch;
    }
}

void writeVramConfig(u8 value) {
    SnesPpuState& p = snesPpu;
    static constexpr u8 increments[4] = {1, 32, 128, 128};
    p.vramHigh = value & 0x80;
    p.vramIncrement = increments[value & 3];
    const u32 remap = (value >> 2) & 3;
    if (remap == 0) {
        p.vramRemapCount = 0;
        return;
    }
    // Settings 1, 2 and 3 give counts 32, 64 and 128, shifts 5, 6 and 7, and masks 0xFF, 0x1FF and
    // 0x3FF.
    p.vramRemapCount = static_cast<u16>(16u << remap);
    p.vramRemapShift = static_cast<u8>(4 + remap);
    p.vramRemapMask = static_cast<u16>(p.vramRemapCount * 8 - 1);
}

void writePpuRegister(u8 value, u32 address) {
    SnesPpuState& p = snesPpu;
    u8* const shadow = snesMemory.regShadow;
    // Read before the store at the end of the function; the cases below compare against it to
    // detect a change.
    const u8 old = shadow[address];
    switch (address) {
    case 0x2100:
        if ((old ^ value) & 0x80) {
            p.forcedBlanking = value & 0x80;
            // `startVBlank` skips the OAM reload under forced blanking, so turning blanking off on
            // that same line makes up for it.
            if ((old & 0x80) && snesCpu.scanline == p.visibleLines + 1)
                ppu_reloadOamAddress();
        }
        break;
    case 0x2102:
    case 0x2103: {
        // The half not being written comes from the shadow. With 0x10 in 0x2102, writing 1 to
        // 0x2103 gives address 0x110. Either write also restarts the byte pair.
        const u8 low = address == 0x2102 ? value : shadow[0x2102];
        const u8 high = address == 0x2103 ? value : shadow[0x2103];
        p.oamAddr = p.oamAddrReload = static_cast<u16>((high & 1) << 8 | low);
        p.oamByteSelect = 0;
        break;
    }
    case 0x2104: ppu_writeOam(value); break;
    case 0x2105:
        if (value != old)
            p.interlace = false;
        break;
    case 0x210D:
    case 0x210E:
    case 0x211D ... 0x2120: p.mode7Latch = value; break;
    case 0x211B:
    case 0x211C:
        (address == 0x211B ? p.m7a : p.m7b) = static_cast<s16>(value << 8 | p.mode7Latch);
        p.mode7Latch = value;
        p.multiplyPending = true;
        break;
    case 0x2115: writeVramConfig(value); break;
    case 0x2116:
        setLowByte(p.vramAddress, value);
        ppu_prefetchVram();
        break;
    case 0x2117:
        setHighByte(p.vramAddress, value);
        ppu_prefetchVram();
        break;
    case 0x2118: ppu_writeVramLow(value); break;
    case 0x2119: ppu_writeVramHigh(value); break;
    case 0x2121:
        p.cgAddress = value;
        p.cgByteSelect = false;
        break;
    case 0x2133:
        if (value != old) {
            p.visibleLines = (value & 4) ? 239 : 224;
            if ((value ^ old) & 3)
                p.interlace = value & 1;
        }
        break;
    case 0x2140 ... 0x217F: apu_portWrite(address & 3, value); break;
    case 0x2180:
        if (!snesCpu.dmaTouchesWram) {
            snesMemory.ram[p.wramAddress] = value;
            p.wramAddress = (p.wramAddress + 1) & 0x1FFFF;
        }
        break;
    case 0x2181:
    case 0x2182:
    case 0x2183:
        if (!snesCpu.dmaTouchesWram) {
            const u32 shift = 8 * (address - 0x2181);
            const u32 bitsOfValue = address == 0x2183 ? (value & 1u) : value;
            // Replaces one byte of the address: 0x12345 with 0x80 written to 0x2182 becomes
            // 0x18045.
            p.wramAddress = (p.wramAddress & ~(0xFFu << shift)) | (bitsOfValue << shift);
            p.wramAddress &= 0x1FFFF;
        }
        break;
    default: break;
    }
    // Must stay after the switch, because the cases above still need the previous bytes.
    shadow[address] = value;
}

} // namespace

u8 ppu_read(u32 address) {
    if (snesCpu.anyDmaActive) {
        if (dmaBlocks(true))
            return busLatch;
        // During DMA only the low byte of the address selects the port.
        address = 0x2100 | (address & 0xFF);
    }
    if ((address & 0xFF00) != 0x2100)
        return busLatch;
    return readPpuRegister(address);
}

void ppu_write(u8 value, u32 address) {
    if (snesCpu.anyDmaActive) {
        if (dmaBlocks(false))
            return;
        address = 0x2100 | (address & 0xFF);
    }
    if ((address & 0xFF00) != 0x2100)
        return;
    writePpuRegister(value, address);
}

void ppu_prefetchVram() {
    const u32 word = vramWord(snesPpu.vramAddress) & 0x7FFF;
    snesPpu.vramReadLatch = static_cast<u16>(vramByte(word, 1) << 8 | vramByte(word, 0));
}

void ppu_writeVramLow(u8 value) {
    // Writing leaves `vramReadLatch` as it was; only setting the address or a stepping read
    // refills it.
    vramByte(vramWord(snesPpu.vramAddress), 0) = value;
    if (!snesPpu.vramHigh)
        stepVramAddress();
}

void ppu_writeVramHigh(u8 value) {
    vramByte(vramWord(snesPpu.vramAddress), 1) = value;
    if (snesPpu.vramHigh)
        stepVramAddress();
}

void ppu_writeOam(u8 value) {
    SnesPpuState& p = snesPpu;
    const u32 a = p.oamAddr;
    const u32 second = p.oamByteSelect & 1;
    if (!second)
        setLowByte(p.oamWriteLatch, value);
    // The high table takes each byte at once. The low table waits for the second byte and stores
    // both: at address 5, bytes 0x11 and 0x22 go to offsets 10 and 11. A lone first byte changes
    // only the latch.
    if (a & 0x100) {
        p.oamData[512 + 2 * (a & 0x0F) + second] = value;
    } else if (second) {
        p.oamData[2 * a] = lowByte(p.oamWriteLatch);
        p.oamData[2 * a + 1] = value;
        setHighByte(p.oamWriteLatch, value);
    }
    p.oamByteSelect ^= 1;
    if (second)
        p.oamAddr = (a + 1) & 0x1FF;
}

void ppu_reloadOamAddress() {
    snesPpu.oamAddr = snesPpu.oamAddrReload;
    // Drops a half-finished byte pair, so the next access starts with a first byte.
    snesPpu.oamByteSelect = 0;
}

void ppu_reset() {
    SnesPpuState& p = snesPpu;
    p = SnesPpuState{};
    for (u32 c = 0; c < p.cgData.size(); ++c) {
        const u32 r = (c & 7) << 2;
        const u32 g = ((c >> 3) & 7) << 2;
        const u32 b = ((c >> 6) & 2) << 3;
        p.cgData[c] = static_cast<u16>(b << 10 | g << 5 | r);
    }
    u8* const shadow = snesMemory.regShadow;
    // Registers that nothing wrote read back the high byte of their address, as the open bus leaves it.
    for (u32 page = 0; page < regShadowSize / 256; ++page)
        std::memset(shadow + page * 256, static_cast<int>(page), 256);
    std::memset(shadow + 0x1000, 0, 0x1000);
    // Order matters: these clears and the single values below override the page fill. A zeroed
    // register page also means that a first write of 0 to 0x2105 or 0x2133 counts as no change.
    std::memset(shadow + 0x2100, 0, 0x100);
    std::memset(shadow + 0x4000, 0, 0x100);
    std::memset(shadow + 0x4200, 0, 0x100);
    shadow[0x4201] = 0xFF;
    shadow[0x4213] = 0xFF;
    shadow[0x2126] = 1;
    shadow[0x2128] = 1;
}

} // namespace kazo::snes
