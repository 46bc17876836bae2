/*
 * Moves bytes between the A bus and the B-bus registers, either as a whole transfer in dma_run or
 * as a few bytes per channel and line in dma_hdmaLine. The two meet in dma_stepCycles: it runs the
 * due events after a transferred byte, and if HDMA used the transfer's own channel meanwhile, the
 * transfer is cut. dma_hdmaFrameStart must load the tables before dma_hdmaLine can walk them. They
 * share the channel registers and the activity flags in snesCpu, which HDMA restores for a
 * transfer it interrupted.
 */
#include "in_kestan/bus/dma.h"

#include "in_kestan/bus/bus.h"
#include "in_kestan/bus/ppu.h"
#include "in_kestan/cpu/cpu.h"
#include "in_kestan/snes_settings.h"

#include <algorithm>

namespace kazo::snes {

// byteCountOrPointer has two uses: the bytes left in a whole transfer, and the data address of
// indirect HDMA. Running one on a channel therefore disturbs the other.
std::array<DmaChannel, dmaChannelCount> snesDma;
// The host address of a channel's next HDMA byte. Null means that it must be looked up again or
// that the data are read through the bus.
std::array<const u8*, dmaChannelCount> hdmaPointers{};
std::array<u8, 0x10000> sdd1Buffer{};
bool oamHdmaFix = false;

namespace {

// The cost of one byte moved, also used as the unit for the channel and table overhead.
constexpr s32 byteCycles = 8;

// The B registers that a transfer mode visits, as offsets from the channel's B address.
struct Pattern {
    // Only the first `length` offsets count. Mode 1 at B address 0x18 thus alternates between
    // 0x2118 and 0x2119.
    u8 length;
    std::array<u8, 4> offsets;
};

// Here the length is just the period at which the offsets repeat, so mode 2 needs one entry. The
// HDMA table also takes its byte count from the length, and so lists two for that mode.
constexpr std::array<Pattern, 8> dmaPatterns{{
    {1, {0}},
    {2, {0, 1}},
    {1, {0}},
    {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}},
    {2, {0, 1}},
    {1, {0}},
    {4, {0, 0, 1, 1}},
}};

// One line of HDMA moves the whole pattern.
constexpr std::array<Pattern, 8> hdmaPatterns{{
    {1, {0}},
    {2, {0, 1}},
    {2, {0, 0}},
    {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}},
    {4, {0, 1, 0, 1}},
    {2, {0, 0}},
    {4, {0, 0, 1, 1}},
}};

u32 bRegister(const DmaChannel& channel, u32 offset) {
    // The sum wraps inside the B bus: B address 0xFF with offset 1 is 0x2100.
    return 0x2100 + ((channel.bAddress + offset) & 0xFF);
}

u32 longAddress(u8 bank, u16 address) {
    return static_cast<u32>(bank) << 16 | address;
}

// Work RAM, which the B bus's own port to it cannot reach at the same time.
bool isWram(u32 address) {
    const u32 bank = address >> 16;
    // Besides the two full banks, this is the low 8 KB that banks without bit 6 mirror, such as
    // 0x801FFF.
    return bank == 0x7E || bank == 0x7F || (!(bank & 0x40) && (address & 0xFFFF) < 0x2000);
}

bool isWramBank(u8 bank) {
    return bank == 0x7E || bank == 0x7F;
}

void endTransfer() {
    // Used when a transfer is cut; the remaining count and address stay in the channel.
    snesCpu.activeDmaChannel = -1;
    snesCpu.dmaActive = snesCpu.hdmaActive = snesCpu.anyDmaActive = snesCpu.dmaTouchesWram = 0;
}

// Work RAM to its own B-bus port: nothing moves, but the count runs down.
bool runDeadTransfer(u32 c, DmaChannel& channel) {
    snesCpu.cycles += byteCycles;
    // A count of 0 means 65536 bytes. It is copied first because the register itself wraps to
    // 0xFFFF on the first decrement.
    const u32 n = channel.byteCountOrPointer == 0 ? 0x10000 : channel.byteCountOrPointer;
    bool running = true;
    for (u32 i = 0; i < n && running; ++i) {
        --channel.byteCountOrPointer;
        ++channel.aAddress;
        // Time still has to advance byte by byte, so that events run and HDMA can cut even this
        // transfer.
        running = dma_stepCycles(c);
    }
    snesCpu.dmaActive = snesCpu.anyDmaActive = 0;
    snesCpu.activeDmaChannel = -1;
    return running;
}

u8 sdd1Byte(s32 offset) {
    // Offsets outside the buffer read as 0.
    return offset >= 0 && offset < static_cast<s32>(sdd1Buffer.size()) ? sdd1Buffer[offset] : 0;
}

// The byte count and the pattern position survive a cut, so that the registers show how far the transfer came.
bool transferToA(u32 c, DmaChannel& channel, u32 n, s32 inc) {
    const Pattern& pattern = dmaPatterns[channel.mode];
    // The range starts at 0x7D because a four-register pattern from there reaches 0x2180 with its
    // last offset. In these banks work RAM ends at 0x2000, so the flag has to follow the address
    // byte by byte.
    const bool wramPort = channel.bAddress >= 0x7D && channel.bAddress <= 0x83 && !(channel.aBank & 0x40);
    snesCpu.dmaTouchesWram = isWramBank(channel.aBank);
    for (u32 i = 0; i < n; ++i) {
        if (wramPort)
            snesCpu.dmaTouchesWram = channel.aAddress < 0x2000;
        const u8 value = ppu_read(bRegister(channel, pattern.offsets[i % pattern.length]));
        mem_write8(value, longAddress(channel.aBank, channel.aAddress));
        // The registers move on before the step, because a cut returns from there and they must
        // already count this byte.
        --channel.byteCountOrPointer;
        channel.aAddress = static_cast<u16>(channel.aAddress + inc);
        if (!dma_stepCycles(c))
            return false;
    }
    return true;
}

bool transferToB(u32 c, DmaChannel& channel, u32 n, s32 inc, bool fromSdd1) {
    const Pattern& pattern = dmaPatterns[channel.mode];
    s32 sdd1Offset = 0;
    // Counts across the pieces, so the register pattern continues where the last piece left it.
    u32 done = 0;
    // The source is read in pieces that stay inside one 4 KB block, each through its direct pointer where it has one.
    u32 piece = channel.fixed || fromSdd1 ? n
                : inc > 0                 ? 0x1000 - (channel.aAddress & 0xFFF)
                                          : (channel.aAddress & 0xFFF) + 1;
    while (done < n) {
        piece = std::min(piece, n - done);
        const u32 start = longAddress(channel.aBank, channel.aAddress);
        // Looked up once per piece, since the pointer holds for one 4 KB block only. It is the
        // base for offset 0 of the bank, hence the index by the whole 16-bit address.
        const u8* const base = fromSdd1 ? nullptr : mem_blockBase(start);
        snesCpu.dmaTouchesWram = !fromSdd1 && isWram(start);
        for (u32 i = 0; i < piece; ++i, ++done) {
            const u8 value = fromSdd1 ? sdd1Byte(sdd1Offset)
                             : base   ? base[channel.aAddress]
                                      : mem_read8(longAddress(channel.aBank, channel.aAddress));
            ppu_write(value, bRegister(channel, pattern.offsets[done % pattern.length]));
            --channel.byteCountOrPointer;
            // The address wraps within its bank: after 0xFFFF comes 0x0000, and the bank byte is
            // not touched.
            channel.aAddress = static_cast<u16>(channel.aAddress + inc);
            sdd1Offset += inc;
            if (!dma_stepCycles(c))
                return false;
        }
        // The first piece ended at a block edge, so whole blocks follow. From 0x8F00 upward it was
        // 0x100 bytes, downward 0xF01. Fixed and S-DD1 transfers take all bytes in the first piece
        // and never come back here.
        piece = 0x1000;
    }
    return true;
}

// Reads the next line count of a channel's table, and the indirect address after it. False when the table ends.
bool readLineHeader(u32 i, u8 running) {
    DmaChannel& channel = snesDma[i];
    const u8 line = mem_read8(longAddress(channel.aBank, channel.tableAddress));
    snesCpu.cycles += byteCycles;
    if (line == 0) {
        channel.firstLineOnly = false;
        // With these two values register 0xA reads back as 0, the count that ended the table.
        channel.linesLeft = 128;
        if (channel.indirect) {
            // Tests for running channels above this one: for channel 2, 0x0C >> 3 is 1. If there
            // are some, the word after the count is read. Otherwise the read starts at the count
            // byte itself, so the low byte is that 0 and the high byte is the one following, and
            // one byte less is charged and passed.
            if (running >> (i + 1)) {
                ++channel.tableAddress;
                snesCpu.cycles += 2 * byteCycles;
            } else {
                snesCpu.cycles += byteCycles;
            }
            channel.byteCountOrPointer = mem_read16(longAddress(channel.aBank, channel.tableAddress), noWrap);
            ++channel.tableAddress;
        }
        ++channel.tableAddress;
        hdmaPointers[i] = nullptr;
        return false;
    }
    // The general rule would leave a count of 0 here, so 0x80 is taken as 128 lines with data on
    // the first only. Otherwise 0x05 means five lines with one transfer, and 0x85 five lines with
    // a transfer on each.
    if (line == 0x80) {
        channel.firstLineOnly = true;
        channel.linesLeft = 128;
    } else {
        channel.firstLineOnly = !(line & 0x80);
        channel.linesLeft = line & 0x7F;
    }
    ++channel.tableAddress;
    channel.transferThisLine = true;
    if (channel.indirect) {
        snesCpu.cycles += 2 * byteCycles;
        // The table holds only the address of the data, so the pointer below goes to pointerBank,
        // while the table itself stays in aBank.
        channel.byteCountOrPointer = mem_read16(longAddress(channel.aBank, channel.tableAddress), noWrap);
        channel.tableAddress += 2;
        hdmaPointers[i] = mem_directPointer(longAddress(channel.pointerBank, channel.byteCountOrPointer));
    } else {
        hdmaPointers[i] = mem_directPointer(longAddress(channel.aBank, channel.tableAddress));
    }
    return true;
}

u16& hdmaDataAddress(DmaChannel& channel) {
    // Returned by reference so that dma_hdmaLine can advance whichever register the channel uses.
    return channel.indirect ? channel.byteCountOrPointer : channel.tableAddress;
}

u8 hdmaDataBank(const DmaChannel& channel) {
    return channel.indirect ? channel.pointerBank : channel.aBank;
}

void hdmaTransfer(u32 i) {
    DmaChannel& channel = snesDma[i];
    const Pattern& pattern = hdmaPatterns[channel.mode];
    const u8 bank = hdmaDataBank(channel);
    // A copy, as the register is advanced later by dma_hdmaLine; here only offsets are added,
    // wrapping inside the bank.
    const u16 address = hdmaDataAddress(channel);
    const auto byteAt = [&](u32 k) { return longAddress(bank, static_cast<u16>(address + k)); };
    if (channel.bAddress == 0x04 && oamHdmaFix) {
        // With the option on, each HDMA to 0x2104 starts from this fixed position, wherever the
        // OAM address stood.
        snesPpu.oamAddr = 0x10C;
        snesPpu.oamByteSelect = 0;
    }
    if (channel.toABus) {
        // The cached pointer serves reads from the A bus only; writes must go through the bus.
        hdmaPointers[i] = nullptr;
        for (u32 k = 0; k < pattern.length; ++k) {
            snesCpu.dmaTouchesWram = isWram(byteAt(k));
            mem_write8(ppu_read(bRegister(channel, pattern.offsets[k])), byteAt(k));
            snesCpu.cycles += byteCycles;
        }
        return;
    }
    // Ending exactly at the edge counts as leaving: 0xFFC + 4 = 0x1000. The advanced pointer would
    // otherwise stand in the next block, which may lie elsewhere in host memory.
    const bool leavesBlock = (address & 0xFFF) + pattern.length >= 0x1000;
    if (leavesBlock)
        hdmaPointers[i] = nullptr;
    else
        snesCpu.dmaTouchesWram = isWram(byteAt(0));
    const u8* const data = hdmaPointers[i];
    for (u32 k = 0; k < pattern.length; ++k) {
        if (leavesBlock)
            snesCpu.dmaTouchesWram = isWram(byteAt(k));
        const u8 value = data ? data[k] : mem_read8(byteAt(k));
        ppu_write(value, bRegister(channel, pattern.offsets[k]));
        snesCpu.cycles += byteCycles;
    }
    if (data)
        hdmaPointers[i] = data + pattern.length;
}

template <typename F>
void forEachChannel(u8 mask, F&& f) {
    for (u32 i = 0; i < dmaChannelCount; ++i) {
        if (mask & (1u << i))
            f(i);
    }
}

} // namespace

u8 dma_readRegister(u32 address) {
    if (snesCpu.anyDmaActive)
        return busLatch;
    // Bits 4 to 6 select the channel and the low four bits the register: 0x4325 is register 5 of
    // channel 2.
    const DmaChannel& ch = snesDma[(address >> 4) & 7];
    switch (address & 0xF) {
    case 0x0:
        return static_cast<u8>(ch.toABus << 7 | ch.indirect << 6 | ch.spareBit << 5 | ch.decrement << 4 |
                               ch.fixed << 3 | ch.mode);
    case 0x1: return ch.bAddress;
    case 0x2: return lowByte(ch.aAddress);
    case 0x3: return highByte(ch.aAddress);
    case 0x4: return ch.aBank;
    case 0x5: return lowByte(ch.byteCountOrPointer);
    case 0x6: return highByte(ch.byteCountOrPointer);
    case 0x7: return ch.pointerBank;
    case 0x8: return lowByte(ch.tableAddress);
    case 0x9: return highByte(ch.tableAddress);
    // Undoes the encoding of the write: 5 lines with data on each read as 0x85, and 128 lines with
    // data on the first as 0x80.
    case 0xA: return static_cast<u8>(ch.linesLeft ^ (ch.firstLineOnly ? 0 : 0x80));
    case 0xB:
    case 0xF: return ch.spareByte;
    default: return busLatch;
    }
}

void dma_writeRegister(u8 value, u32 address) {
    if (snesCpu.anyDmaActive)
        return;
    const u32 c = (address >> 4) & 7;
    DmaChannel& ch = snesDma[c];
    const u32 reg = address & 0xF;
    // Any register that says where the HDMA data lie, and the mode, make the channel look its pointer up again.
    if (reg == 0x0 || (reg >= 0x4 && reg <= 0x9))
        hdmaPointers[c] = nullptr;
    switch (reg) {
    case 0x0:
        ch.toABus = value & 0x80;
        ch.indirect = value & 0x40;
        ch.spareBit = value & 0x20;
        ch.decrement = value & 0x10;
        ch.fixed = value & 0x08;
        ch.mode = value & 7;
        break;
    case 0x1: ch.bAddress = value; break;
    case 0x2: setLowByte(ch.aAddress, value); break;
    case 0x3: setHighByte(ch.aAddress, value); break;
    case 0x4: ch.aBank = value; break;
    case 0x5: setLowByte(ch.byteCountOrPointer, value); break;
    case 0x6: setHighByte(ch.byteCountOrPointer, value); break;
    case 0x7: ch.pointerBank = value; break;
    case 0x8: setLowByte(ch.tableAddress, value); break;
    case 0x9: setHighByte(ch.tableAddress, value); break;
    case 0xA:
        // A count of 0 stands for 128, since dma_hdmaLine decrements before it tests for zero.
        if ((value & 0x7F) == 0) {
            ch.linesLeft = 128;
            ch.firstLineOnly = value & 0x80;
        } else {
            ch.linesLeft = value & 0x7F;
            ch.firstLineOnly = !(value & 0x80);
        }
        break;
    case 0xB:
    case 0xF: ch.spareByte = value; break;
    default: break;
    }
}

bool dma_stepCycles(u32 channel) {
    snesCpu.cycles += byteCycles;
    // The cycles must be added first, so that this byte's events are due. HDMA running in them
    // leaves its channels in hdmaHitChannels, which is then cleared so that one hit cuts only
    // once.
    snes_runDueEvents();
    const u8 hit = snesCpu.hdmaHitChannels;
    snesCpu.hdmaHitChannels = 0;
    // With hits 0x05 a transfer on channel 2 stops, while one on channel 1 goes on.
    return !(hit & (1u << channel));
}

// Runs one channel to its end, or returns false when HDMA took the channel over.
bool dma_run(u32 c) {
    DmaChannel& channel = snesDma[c];
    snesCpu.activeDmaChannel = static_cast<s32>(c);
    snesCpu.anyDmaActive = snesCpu.dmaActive = 1;
    if (!channel.toABus && channel.bAddress == 0x80 && isWramBank(channel.aBank))
        return runDeadTransfer(c, channel);

    s32 inc = channel.fixed ? 0 : channel.decrement ? -1 : 1;
    const u32 n = channel.byteCountOrPointer == 0 ? 0x10000 : channel.byteCountOrPointer;
    bool fromSdd1 = false;
    if (snesSettings.sdd1Rom) {
        u8& pending = snesMemory.regShadow[0x4801];
        // A fixed channel with a request pending reads from sdd1Buffer, and steps through it
        // although the fixed bit is set.
        if (channel.fixed && pending != 0) {
            fromSdd1 = true;
            inc = channel.decrement ? -1 : 1;
        }
        // Cleared even when unused, so a request reaches no further than the next transfer.
        pending = 0;
    }
    snesCpu.cycles += byteCycles;

    const bool finished = channel.toABus ? transferToA(c, channel, n, inc) : transferToB(c, channel, n, inc, fromSdd1);
    if (!finished) {
        endTransfer();
        return false;
    }
    // An NMI requested during the transfer is put off until a set time after its end, counted from
    // the cycles reached now.
    if (snesCpu.nmiRequested && snesTimings.nmiLineCycle != noNmiCycle)
        snesTimings.nmiLineCycle = snesCpu.cycles + snesTimings.nmiAfterDma;
    snesCpu.anyDmaActive = snesCpu.dmaTouchesWram = snesCpu.dmaActive = 0;
    snesCpu.activeDmaChannel = -1;
    return true;
}

void dma_hdmaFrameStart() {
    SnesCpuState& c = snesCpu;
    // A whole transfer may be under way, and its channel number must be back when its loop
    // resumes.
    const s32 interrupted = c.activeDmaChannel;
    // Taken from the shadow because the live mask has lost the channels that ended in the last
    // frame.
    snesPpu.hdmaChannels = snesMemory.regShadow[0x420C];
    snesPpu.hdmaEnded = 0;
    c.hdmaActive = c.anyDmaActive = 1;
    if (snesPpu.hdmaChannels != 0)
        c.cycles += snesTimings.dmaResumeCycles;
    for (u32 i = 0; i < dmaChannelCount; ++i) {
        const u8 bit = static_cast<u8>(1u << i);
        DmaChannel& channel = snesDma[i];
        if (!(snesPpu.hdmaChannels & bit)) {
            // Otherwise a channel enabled later in the frame could begin with a transfer left over
            // from the frame before.
            channel.transferThisLine = false;
            continue;
        }
        c.activeDmaChannel = static_cast<s32>(i);
        // The table restarts from the A address, which HDMA itself does not change.
        channel.tableAddress = channel.aAddress;
        if (!readLineHeader(i, snesPpu.hdmaChannels)) {
            snesPpu.hdmaChannels &= ~bit;
            snesPpu.hdmaEnded |= bit;
        }
    }
    c.hdmaActive = 0;
    // Falls back to the state of the interrupted transfer, if there is one. Only then are hits
    // recorded, as nothing else would consume them.
    c.anyDmaActive = c.dmaActive;
    c.hdmaHitChannels = c.dmaActive ? snesPpu.hdmaChannels : 0;
    c.activeDmaChannel = interrupted;
}

u8 dma_hdmaLine(u8 channels) {
    SnesCpuState& c = snesCpu;
    c.hdmaActive = c.anyDmaActive = 1;
    c.hdmaHitChannels = c.dmaActive ? channels : 0;
    // The loop below overwrites this flag per channel, and the interrupted transfer still relies
    // on its own value.
    const u8 touchedWram = c.dmaTouchesWram;
    const s32 interrupted = c.activeDmaChannel;
    c.cycles += snesTimings.dmaResumeCycles;

    // All channels move their data before any table is read; the second loop then does the
    // advancing and the counting.
    forEachChannel(channels, [](u32 i) {
        DmaChannel& channel = snesDma[i];
        snesCpu.dmaTouchesWram = 0;
        snesCpu.activeDmaChannel = static_cast<s32>(i);
        if (!hdmaPointers[i])
            hdmaPointers[i] = mem_directPointer(longAddress(hdmaDataBank(channel), hdmaDataAddress(channel)));
        if (channel.transferThisLine)
            hdmaTransfer(i);
    });

    forEachChannel(channels, [&channels](u32 i) {
        DmaChannel& channel = snesDma[i];
        if (channel.transferThisLine)
            hdmaDataAddress(channel) += hdmaPatterns[channel.mode].length;
        // After the first line of an entry, data move only if the entry repeats: 0x03 transfers
        // once in three lines, 0x83 three times.
        channel.transferThisLine = !channel.firstLineOnly;
        // When the count runs out, the next entry is read on this same line and sets
        // transferThisLine for the next one. readLineHeader charges for its own read, so the plain
        // overhead applies only to the early return.
        if (--channel.linesLeft != 0) {
            snesCpu.cycles += byteCycles;
            return;
        }
        if (!readLineHeader(i, channels)) {
            const u8 bit = static_cast<u8>(1u << i);
            // The reduced mask also tells the channels after this one which are still running, and
            // it is what the caller gets back.
            channels &= ~bit;
            snesPpu.hdmaEnded |= bit;
            channel.transferThisLine = false;
        }
    });

    c.hdmaActive = 0;
    c.anyDmaActive = c.dmaActive;
    c.dmaTouchesWram = touchedWram;
    c.activeDmaChannel = interrupted;
    return channels;
}

// Leaves sdd1Buffer and oamHdmaFix as they are.
void dma_reset() {
    snesDma.fill(DmaChannel{});
    // They point into the memories of the cartridge that was loaded before.
    hdmaPointers.fill(nullptr);
}

} // namespace kazo::snes
