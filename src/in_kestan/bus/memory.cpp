/*
 * Loads a cartridge image into host memory and lays out the console's 24-bit address space as
 * tables of 4 KB blocks. mem_loadRom strips a copier header, scores the two possible header
 * positions and puts interleaved or split images in order, then hands over to mem_initRom, which
 * reads the header, fills the maps and sets timings and per-title fixes. The mapping helpers share
 * the tables in snesMemory, and a later call replaces entries of an earlier one, so battery RAM
 * and work RAM must be laid over ROM. The write map is derived last, from the finished read map.
 */
#include "in_kestan/bus/memory.h"

#include "common/bytes.h"
#include "in_kestan/apu/apu.h"
#include "in_kestan/bus/dma.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/snes_settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

namespace kazo::snes {

SnesMemory snesMemory;
// Stands in for ROM blocks that do not fit in the ROM's room. It spans a whole bank because a map
// entry is indexed by the full 16-bit offset, not by the offset within its block.
std::array<u8, 0x10000> zeroBank{};

namespace {

constexpr u32 copierHeaderSize = 512;
constexpr u32 extendedSplit = 0x400000;
// Both constants point at the 0xB0 byte of a header page, while the scores count from the start of
// the page. The map mode byte is therefore 0x25 in readHeader and 0xD5 in the scores.
constexpr u32 loRomHeader = 0x7FB0;
constexpr u32 hiRomHeader = 0xFFB0;
// How far past the part of the image they score the header scores read: the last header page, behind a copier
// header.
constexpr u32 headerReach = 0x10000 + copierHeaderSize;
constexpr u32 blockSize = 0x1000;

std::unique_ptr<u8[]> zeroed(u32 size) {
    return std::make_unique<u8[]>(size);
}

bool printable(u8 c) {
    return c >= 32 && c <= 126;
}

// Does no bounds check: text.size() bytes must be readable. The smallest ROM room, 0x12000 bytes,
// covers both title positions even for a tiny image.
bool startsWith(const u8* bytes, std::string_view text) {
    return std::memcmp(bytes, text.data(), text.size()) == 0;
}

// What both header positions score alike. `b` points 0xFF00 or 0x7F00 bytes into the image.
int commonScore(const u8* b) {
    const u32 map = b[0xD5];
    int score = 0;
    const u32 checksum = loadLE<u16>(b + 0xDC);
    const u32 complement = loadLE<u16>(b + 0xDE);
    // Checksum and complement of a real header add up to 0xFFFF, as 0x1234 and 0xEDCB do. A zero
    // complement with checksum 0xFFFF also adds up but earns less, and a page of zeros earns
    // nothing here.
    if (checksum + complement == 0xFFFF)
        score += complement != 0 ? 3 : 2;
    if (b[0xDA] == 0x33)
        score += 2;
    if ((map & 0x0F) < 4)
        score += 2;
    // 0xFC holds the reset vector, so this tests bit 15 of the start address. Below 0x8000, bank 0
    // has RAM and registers rather than ROM, hence the heaviest penalty.
    if (!(b[0xFD] & 0x80))
        score -= 6;
    // A start address above 0xFFB0 would lie inside the header and vector area itself.
    if (loadLE<u16>(b + 0xFC) > 0xFFB0)
        score -= 2;
    // The ROM size byte of a real header stays small.
    if (static_cast<s32>(1u << ((b[0xD7] - 7) & 31)) > 48)
        score -= 1;
    if (!std::all_of(b + 0xB0, b + 0xB6, printable))
        score -= 1;
    if (!std::all_of(b + 0xC0, b + 0xD6, printable))
        score -= 1;
    return score;
}

// `offset` picks the part of a split image to score, 0 or 4 MB. The result may lie past the end of
// a short image; makeRomRoom reserves zeroed space for that.
const u8* scoreBase(u32 position, bool skipHeader, u32 offset) {
    return snesMemory.rom + position + offset + (skipHeader ? copierHeaderSize : 0);
}

// An image whose 32 KB halves were interleaved, so that one header sits where the other map looks for it.
enum class Interleave { None, Plain, SwappedHalves };

int bestScore(bool skipHeader, u32 offset) {
    return std::max(mem_rateHiRom(skipHeader, offset), mem_rateLoRom(skipHeader, offset));
}

// Bounds are inclusive and the table index is the address shifted right by 12: bank 0x7E, offset
// 0x3000 is block 0x7E3. This fills just the read map and the ROM flag; mem_protectRomBlocks turns
// both into the write map later.
void mapBlocks(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, auto&& entryOfBlock, bool isRom) {
    for (u32 bank = firstBank; bank <= lastBank; ++bank) {
        for (u32 offset = firstOffset; offset <= lastOffset; offset += 0x1000) {
            const u32 block = (bank << 4) | (offset >> 12);
            snesMemory.readMap[block] = entryOfBlock(bank, offset);
            snesMemory.romBlock[block] = isRom;
        }
    }
}

// The entry of a ROM block whose first byte is `position` of the image and has offset `offset` in its bank.
MapEntry romEntry(u32 position, u32 offset) {
    const SnesMemory& m = snesMemory;
    // The whole 4 KB must fit, and the room left is found by subtraction so that a large position
    // cannot wrap around.
    if (position >= m.romRoom || m.romRoom - position < blockSize)
        return zeroBank.data();
    // Takes the bank offset off again, since the access adds it. Bank 0x01, offset 0x8000 of a
    // LoROM has position 0x8000, so the entry is `rom` itself and adding 0x8000 lands on the right
    // byte.
    return m.rom + position - offset;
}

// Allocates the ROM's room for an image of `imageBytes`, zeroed; the register shadow in front keeps its bytes.
void makeRomRoom(u32 imageBytes) {
    SnesMemory& m = snesMemory;
    // An image above 4 MB is also scored behind its first 4 MB, so the reach counts from there.
    // For an empty image the room is 0x10200 rounded up to 8 KB, 0x12000.
    const u32 scored = (imageBytes > extendedSplit ? extendedSplit : 0) + headerReach;
    const u32 room = (std::max(imageBytes, scored) + 0x1FFF) & ~0x1FFFu;
    std::unique_ptr<u8[]> area = zeroed(regShadowSize + room);
    // The shadow lives in the old area, so it has to be copied before the move below frees that
    // area. Pointers into the old room die with it, so callers take m.rom after this call.
    if (m.regShadow)
        std::memcpy(area.get(), m.regShadow, regShadowSize);
    m.romArea = std::move(area);
    m.regShadow = m.romArea.get();
    m.rom = m.romArea.get() + regShadowSize;
    m.romRoom = room;
}

// Maps blocks to a marker for a kind of access instead of to host memory. They are not flagged as
// ROM, so the write map receives the same marker.
void mapKind(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, BlockKind kind) {
    mapBlocks(
        firstBank, lastBank, firstOffset, lastOffset, [kind](u32, u32) { return mem_kindEntry(kind); }, false);
}

// Each bank shows 32 KB, counted from firstBank and folded into `size` before `start` is added.
// With firstBank 0x20 and start 0x100000, bank 0x21 shows 0x108000. Bit 15 of the offset is
// dropped, so a range covering a full bank shows its slice twice.
void mapLoRomSlices(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size, u32 start) {
    mapBlocks(
        firstBank, lastBank, firstOffset, lastOffset,
        [=](u32 bank, u32 offset) {
            const u32 slice = mem_foldOffset(size, ((bank - firstBank) & 0x7F) * 0x8000) + start;
            return romEntry(slice + (offset & 0x7FFF), offset);
        },
        true);
}

// Each bank stands for 64 KB, and `counting` is the bank that shows the first of them. Ranges that
// begin at 0x8000 see the upper half of each 64 KB, because the offset is added unmasked.
void mapHiRomBanks(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size, u32 start, u32 counting) {
    mapBlocks(
        firstBank, lastBank, firstOffset, lastOffset,
        [=](u32 bank, u32 offset) {
            return romEntry(mem_foldOffset(size, (bank - counting) * 0x10000) + start + offset, offset);
        },
        true);
}

// Banks 0x70-0x73 of two titles are battery RAM, 32 KB apart: the upper half of bank 0x73 would lie past its end.
void mapBankedSram() {
    for (u32 i = 0; i < 4; ++i) {
        const u32 bank = 0x70 + i;
        const u32 last = bank == 0x73 ? 0x7FFF : 0xFFFF;
        mapBlocks(
            bank, bank, 0x0000, last, [i](u32, u32) { return snesMemory.sram.get() + i * 0x8000; }, false);
        if (last != 0xFFFF)
            mapKind(bank, bank, last + 1, 0xFFFF, BLOCK_NONE);
    }
}

void readHeader() {
    SnesMemory& m = snesMemory;
    const u32 base = loRomHeader + (m.romLayout == ROM_EXTENDED_UPPER_FIRST ? extendedSplit : 0) +
                     (m.isHiRom ? hiRomHeader - loRomHeader : 0);
    const u8* header = m.rom + base;
    // 22 bytes from 0x10 reach up to 0x25, so the last one is the map mode byte. cleanTitle deals
    // with it once the map is built.
    std::memcpy(m.cartTitle, header + 0x10, 22);
    m.cartTitle[22] = 0;
    m.mapMode = header[0x25];
    m.cartType = header[0x26];
    m.sramSizeCode = header[0x28];
    m.region = header[0x29];
    std::memcpy(m.cartCode, header + 0x02, 4);
    m.cartCode[4] = 0;
}

bool titleBegins(std::string_view text) {
    return std::string_view(snesMemory.cartTitle, 22).starts_with(text);
}

// Needs isHiRom, romLayout, romSize, sdd1Rom and the header fields to be settled. The title tests
// here see the raw title, which is why they compare beginnings.
void buildMap() {
    SnesMemory& m = snesMemory;
    const u32 size = m.romSize;
    const bool extended = m.romLayout != ROM_LINEAR;
    mem_mapSystem();
    if (m.isHiRom) {
        if (!extended) {
            mem_mapHiRom(0x00, 0x3F, 0x8000, 0xFFFF, size);
            mem_mapHiRom(0x40, 0x7F, 0x0000, 0xFFFF, size);
            mem_mapHiRom(0x80, 0xBF, 0x8000, 0xFFFF, size);
            mem_mapHiRom(0xC0, 0xFF, 0x0000, 0xFFFF, size);
        } else {
            // With a split image, banks 0x00-0x7F show the part behind the first 4 MB and banks
            // 0x80-0xFF show the first 4 MB.
            mem_mapHiRomOffset(0x00, 0x3F, 0x8000, 0xFFFF, size - extendedSplit, extendedSplit);
            mem_mapHiRomOffset(0x40, 0x7F, 0x0000, 0xFFFF, size - extendedSplit, extendedSplit);
            mem_mapHiRomOffset(0x80, 0xBF, 0x8000, 0xFFFF, extendedSplit, 0);
            mem_mapHiRomOffset(0xC0, 0xFF, 0x0000, 0xFFFF, extendedSplit, 0);
        }
        mem_mapHiRomSram();
        return;
    }
    const auto standardLoRom = [size] {
        mem_mapLoRom(0x00, 0x3F, 0x8000, 0xFFFF, size);
        mem_mapLoRom(0x40, 0x7F, 0x0000, 0xFFFF, size);
        mem_mapLoRom(0x80, 0xBF, 0x8000, 0xFFFF, size);
        mem_mapLoRom(0xC0, 0xFF, 0x0000, 0xFFFF, size);
    };
    if (snesSettings.sdd1Rom) {
        mem_mapLoRom(0x00, 0x3F, 0x8000, 0xFFFF, size);
        mem_mapLoRom(0x80, 0xBF, 0x8000, 0xFFFF, size);
        // These linear 64 KB banks replace part of what the usual LoROM layout would show;
        // sdd1_setBank later repoints 0xC0-0xFF. The RAM ranges below must follow, since they
        // overlap banks mapped here.
        mem_mapHiRomOffset(0x60, 0x7F, 0x0000, 0xFFFF, size, 0);
        mem_mapHiRomOffset(0xC0, 0xFF, 0x0000, 0xFFFF, size, 0);
        mapKind(0x70, 0x7F, 0x0000, 0x7FFF, BLOCK_LOROM_SRAM);
        mapKind(0xA0, 0xBF, 0x6000, 0x7FFF, BLOCK_LOROM_SRAM);
    } else if (extended) {
        // Below 6 MB the part behind 0x600000 is empty; its banks then see what lies there, zeros.
        const u32 beyond6MB = size > 0x600000 ? size - 0x600000 : 0;
        mem_mapLoRomOffset(0x00, 0x3F, 0x8000, 0xFFFF, size - extendedSplit, extendedSplit);
        mem_mapLoRomOffset(0x40, 0x7F, 0x0000, 0xFFFF, beyond6MB, 0x600000);
        mem_mapLoRomOffset(0x80, 0xBF, 0x8000, 0xFFFF, extendedSplit, 0);
        mem_mapLoRomOffset(0xC0, 0xFF, 0x0000, 0xFFFF, extendedSplit, 0x200000);
        mem_mapLoRomSram();
    } else if (titleBegins("WANDERERS FROM YS")) {
        standardLoRom();
        mapKind(0x70, 0x7F, 0x0000, 0xFFFF, BLOCK_LOROM_SRAM);
        mapKind(0xF0, 0xFF, 0x0000, 0xFFFF, BLOCK_LOROM_SRAM);
    } else if (titleBegins("SOUND NOVEL-TCOOL") || titleBegins("DERBY STALLION 96")) {
        mem_mapLoRomOffset(0x00, 0x1F, 0x8000, 0xFFFF, 0x100000, 0);
        mem_mapLoRomOffset(0x20, 0x3F, 0x8000, 0xFFFF, 0x100000, 0x100000);
        mem_mapLoRomOffset(0x80, 0x9F, 0x8000, 0xFFFF, 0x100000, 0x200000);
        mem_mapLoRomOffset(0xA0, 0xBF, 0x8000, 0xFFFF, 0x100000, 0x100000);
        mem_mapLoRomSram();
    } else if (titleBegins("THOROUGHBRED BREEDER3") || titleBegins("RPG-TCOOL 2")) {
        standardLoRom();
        mapBankedSram();
    } else {
        standardLoRom();
        mem_mapLoRomSram();
    }
}

void cleanTitle() {
    SnesMemory& m = snesMemory;
    m.cartTitle[22] = 0;
    std::string_view title(m.cartTitle);
    // Cuts off the map mode byte when the title's own last character is a space, so that the loop
    // below can reach the padding in front of it.
    if (title.size() > 21 && title[20] == ' ')
        title = title.substr(0, 21);
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    const std::string cleaned = mem_cleanName(title);
    // The cleaned title can be shorter than the old one, so the rest is cleared first. The cart
    // code keeps its length and needs no clearing.
    std::fill(std::begin(m.cartTitle), std::end(m.cartTitle), 0);
    std::memcpy(m.cartTitle, cleaned.data(), cleaned.size());
    const std::string code = mem_cleanName(std::string_view(m.cartCode, std::strlen(m.cartCode)));
    std::memcpy(m.cartCode, code.data(), code.size());
}

// Uses snesSettings.pal, which must come from the header first. It also puts back the defaults
// that applyTitleFixes may have changed for an earlier cartridge.
void setTimings() {
    SnesTimings& t = snesTimings;
    t.lineLengthMaster = t.lineLength = 1364;
    t.frameLinesMaster = t.frameLines = snesSettings.pal ? 312 : 262;
    t.hblankEndCycle = 4;
    t.hdmaSetupCycle = 20;
    t.hdmaRunCycle = 1006;
    t.hblankCycle = 996;
    t.drawCycle = 512;
    t.irqDelayCycles = 14;
    t.dmaResumeCycles = 18;
    t.nmiAfterDma = 24;
}

// Runs after cleanTitle, because the exact comparisons need a trimmed title, and after setTimings
// and the battery RAM mask, because it overrides them.
void applyTitleFixes() {
    const std::string_view title(snesMemory.cartTitle);
    snesTimings.apuTempoTicks = title == "CIRCUIT USA" ? 3 : 0;
    // Sent for every title, so that a 0 also undoes the tempo of an earlier cartridge.
    apu_setTempo(snesTimings.apuTempoTicks);
    if (title == "BATTLE GRANDPRIX" || title == "KORYU NO MIMI ENG")
        snesTimings.dmaResumeCycles = 20;
    if (title == "HITOMI3") {
        snesMemory.sramSizeCode = 1;
        // The same mask mem_initRom would derive from size code 1: 2 KB, less one.
        snesMemory.sramAddrMask = 0x7FF;
    }
    if (title.starts_with("UNIRACERS"))
        oamHdmaFix = true;
}

// The reset vector of the LoROM or the HiROM header position.
u16 resetVector(u32 position) {
    return loadLE<u16>(snesMemory.rom + position + 0x4C);
}

// The two halves of an image above 4 MB: move the last 4 MB to the front.
void moveUpperPartFirst() {
    u8* rom = snesMemory.rom;
    std::rotate(rom, rom + snesMemory.romSize - extendedSplit, rom + snesMemory.romSize);
}

} // namespace

bool mem_init() {
    SnesMemory& m = snesMemory;
    m.ram = zeroed(ramSize);
    m.sram = zeroed(sramSize);
    m.vram = zeroed(vramSize);
    // Both are cleared before makeRomRoom, which would otherwise copy the register shadow out of
    // freed memory.
    m.romArea.reset();
    m.regShadow = nullptr;
    makeRomRoom(0);
    return true;
}

void mem_deinit() {
    SnesMemory& m = snesMemory;
    m.ram.reset();
    m.sram.reset();
    m.vram.reset();
    m.romArea.reset();
    m.regShadow = nullptr;
    m.rom = nullptr;
    m.romRoom = 0;
}

int mem_rateHiRom(bool skipHeader, u32 offset) {
    const u8* b = scoreBase(0xFF00, skipHeader, offset);
    const u32 map = b[0xD5];
    int score = commonScore(b);
    if (map & 1)
        score += 2;
    // 0x23 is odd but belongs to a LoROM board. This cancels the bonus for an odd map mode, and
    // mem_rateLoRom gives the same value 2 points in place of the 3 it misses.
    if (map == 0x23)
        score -= 2;
    if (b[0xD4] == 0x20)
        score += 2;
    if (snesMemory.romSize > 0x300000)
        score += 4;
    return score;
}

int mem_rateLoRom(bool skipHeader, u32 offset) {
    const u8* b = scoreBase(0x7F00, skipHeader, offset);
    const u32 map = b[0xD5];
    int score = commonScore(b);
    if (!(map & 1))
        score += 3;
    if (map == 0x23)
        score += 2;
    if (snesMemory.romSize <= 0x1000000)
        score += 2;
    return score;
}

// Handles whole 64 KB pairs; a remainder stays where it is. With four blocks, 0 1 2 3 becomes 2 0
// 3 1. The copy is needed because the first pass already overwrites block 1, which the second
// still reads.
void mem_deinterleave(u32 size, u32 start) {
    constexpr u32 half = 0x8000;
    const u32 n = size >> 16;
    u8* const base = snesMemory.rom + start;
    // Block 2i takes old block n + i and block 2i + 1 old block i.
    std::vector<u8> copy(base, base + 2 * n * half);
    for (u32 i = 0; i < n; ++i) {
        std::memcpy(base + 2 * i * half, copy.data() + (n + i) * half, half);
        std::memcpy(base + (2 * i + 1) * half, copy.data() + i * half, half);
    }
}

std::string mem_cleanName(std::string_view text) {
    std::string cleaned(text);
    for (char& c : cleaned) {
        if (!printable(static_cast<u8>(c)))
            c = '_';
    }
    return cleaned;
}

// Mirrors a position into an image whose size need not be a power of two: the largest power of two
// is peeled off p, and the part of the image below it is skipped if there is more behind it. With
// size 0x300000, 0x380000 becomes 0x280000, so the last 1 MB repeats. Each pass shrinks p, so the
// loop ends; size 0 gives 0.
u32 mem_foldOffset(u32 size, u32 p) {
    u32 base = 0;
    while (size != 0 && p >= size) {
        const u32 m = std::bit_floor(p);
        p -= m;
        if (m < size) {
            base += m;
            size -= m;
        }
    }
    return size == 0 ? 0 : base + p;
}

// Needs mem_init first, for the battery RAM buffer. Returns false for an empty image, or when a
// reordered image does not score as the map it was reordered for.
bool mem_loadRom(std::span<const u8> image, std::span<const u8> savedSram) {
    SnesMemory& m = snesMemory;
    // A copier's header may come before a full cartridge; whatever lies beyond that is not on any cartridge.
    u32 size = static_cast<u32>(std::min<std::size_t>(image.size(), romCapacity + romSlack));
    makeRomRoom(size);
    u8* const rom = m.rom;
    // The scores read romSize. At zero, the size of an earlier cartridge cannot sway the search
    // for a copier header.
    m.romSize = 0;
    m.romLayout = ROM_LINEAR;
    if (image.empty())
        return false;
    std::memcpy(rom, image.data(), size);
    // Battery RAM without a save starts as 0xFF; a shorter save leaves 0xFF behind it.
    std::memset(m.sram.get(), 0xFF, sramSize);
    if (!savedSram.empty())
        std::memcpy(m.sram.get(), savedSram.data(), std::min<std::size_t>(savedSram.size(), sramSize));

    const int withoutSkip = bestScore(false, 0);
    int withSkip = bestScore(true, 0);
    const auto zeros = std::count(rom, rom + copierHeaderSize, 0);
    // Zero when the image is whole 64 KB units plus 512 bytes, as with 0x80200. A mostly zero
    // first 512 bytes then speaks for a copier header; if they are not mostly zero, any other size
    // speaks against one.
    const u32 rest = (size - copierHeaderSize) & 0xFFFF;
    if (zeros >= 480) {
        if (rest == 0)
            withSkip += 4;
    } else if (rest != 0) {
        withSkip -= 4;
    }
    // A tie leaves the image as it is.
    if (withSkip > withoutSkip) {
        size = size > copierHeaderSize ? size - copierHeaderSize : 0;
        if (size > 0) {
            std::memmove(rom, rom + copierHeaderSize, size);
            std::memset(rom + size, 0, copierHeaderSize);
        }
    }
    size = std::min(size, romCapacity);
    std::memset(rom + size, 0, m.romRoom - size);
    // Rounds up to 8 KB, so 0x80001 becomes 0x82000. The bytes gained were zeroed just above.
    m.romSize = (size + 0x1FFF) & ~0x1FFFu;

    if (m.romSize > extendedSplit) {
        // Compares the map mode and cartridge type bytes. A match means a large image that is one
        // linear piece, including the two S-DD1 pairs that mem_initRom tests for; anything else
        // above 4 MB is taken as split.
        const auto pairIs = [rom](u32 at, u8 first, u8 second) { return rom[at] == first && rom[at + 1] == second; };
        const bool knownLo = pairIs(0x7FD5, 0x23, 0x34) || pairIs(0x7FD5, 0x23, 0x35) || pairIs(0x7FD5, 0x32, 0x43) ||
                             pairIs(0x7FD5, 0x32, 0x45);
        const bool knownHi = pairIs(0xFFD5, 0x3A, 0xF9) || pairIs(0xFFD5, 0x3A, 0xF5);
        if (!knownLo && !knownHi)
            m.romLayout = ROM_EXTENDED;
    }
    // Neither position has a start address in ROM, so the halves are put in order before the map
    // is scored.
    if (m.romLayout == ROM_LINEAR && resetVector(loRomHeader) < 0x8000 && resetVector(hiRomHeader) < 0x8000)
        mem_deinterleave(size, 0);

    int hi = mem_rateHiRom(false, 0);
    int lo = mem_rateLoRom(false, 0);
    u32 scoreOffset = 0;
    if (m.romLayout == ROM_EXTENDED) {
        const int hiUpper = mem_rateHiRom(false, extendedSplit);
        const int loUpper = mem_rateLoRom(false, extendedSplit);
        // On a tie the header behind 4 MB wins. scoreOffset then keeps the map byte and the later
        // scores on that same part.
        if (std::max(hiUpper, loUpper) >= std::max(hi, lo)) {
            m.romLayout = ROM_EXTENDED_UPPER_FIRST;
            hi = hiUpper;
            lo = loUpper;
            scoreOffset = extendedSplit;
        } else {
            m.romLayout = ROM_EXTENDED_SMALL_FIRST;
        }
    }

    // A tie goes to LoROM, here and in the check after reordering.
    m.isLoRom = lo >= hi;
    m.isHiRom = !m.isLoRom;
    Interleave interleave = Interleave::None;
    const u8 map = rom[scoreOffset + (m.isLoRom ? 0x7FD5 : 0xFFD5)];
    // The map byte must look like a map mode at all, 0x2X or 0x3X. If it then names the map
    // opposite to the one whose position scored best, the image is interleaved: 0x21 at the LoROM
    // position is a HiROM one.
    const bool mapFamily = (map >> 4) == 2 || (map >> 4) == 3;
    if (m.isLoRom && mapFamily && (map & 0xF) == 1)
        interleave = Interleave::Plain;
    // Swapped halves need two parts of which one is 4 MB.
    else if (m.isLoRom && mapFamily && (map & 0xF) == 5 && m.romSize > extendedSplit)
        interleave = Interleave::SwappedHalves;
    else if (m.isHiRom && mapFamily && ((map & 0xF) == 0 || (map & 0xF) == 3))
        interleave = Interleave::Plain;

    // These titles override the scores and the map byte, so the test has to come before any
    // reordering.
    if (startsWith(rom + 0x7FC0, "YUYU NO QUIZ DE GO!GO!") || startsWith(rom + 0xFFC0, "BATMAN--REVENGE JOKER")) {
        m.isLoRom = true;
        m.isHiRom = false;
        interleave = Interleave::None;
    }

    if (interleave != Interleave::None) {
        if (interleave == Interleave::SwappedHalves) {
            // Each part is interleaved on its own, so each is put in order within its own bounds:
            // 4 MB and the rest.
            const u32 small = m.romSize - extendedSplit;
            if (m.romLayout == ROM_EXTENDED_UPPER_FIRST) {
                mem_deinterleave(extendedSplit, 0);
                mem_deinterleave(small, extendedSplit);
            } else {
                mem_deinterleave(small, 0);
                mem_deinterleave(extendedSplit, small);
            }
            m.isHiRom = true;
            m.isLoRom = false;
        } else {
            std::swap(m.isHiRom, m.isLoRom);
            mem_deinterleave(m.romSize, 0);
        }
        hi = mem_rateHiRom(false, scoreOffset);
        lo = mem_rateLoRom(false, scoreOffset);
        if ((m.isHiRom && (lo >= hi || hi < 0)) || (m.isLoRom && (hi > lo || lo < 0)))
            return false;
    }
    if (m.romLayout == ROM_EXTENDED_SMALL_FIRST || interleave == Interleave::SwappedHalves)
        moveUpperPartFirst();

    // applyTitleFixes can only set this flag, so it is cleared before mem_initRom runs.
    oamHdmaFix = false;
    mem_initRom();
    snes_reset();
    return true;
}

// The order matters: buildMap needs the header and sdd1Rom, work RAM must cover the ROM mapped in
// banks 0x7E and 0x7F, and the write map needs the finished read map.
void mem_initRom() {
    SnesMemory& m = snesMemory;
    readHeader();
    snesSettings.sdd1Rom = m.mapMode == 0x32 && (m.cartType == 0x43 || m.cartType == 0x45);
    m.readMap.fill(mem_kindEntry(BLOCK_NONE));
    m.writeMap.fill(mem_kindEntry(BLOCK_NONE));
    m.romBlock.fill(false);
    buildMap();
    mem_mapWram();
    mem_protectRomBlocks();
    snesSettings.pal = m.region >= 2 && m.region <= 12;
    cleanTitle();
    // Battery RAM holds 128 KB, whatever size the header claims.
    m.sramAddrMask = m.sramSizeCode == 0 ? 0 : (1u << std::min<u32>(m.sramSizeCode + 10, 17)) - 1;
    setTimings();
    applyTitleFixes();
}

// The first 8 KB of work RAM appear at the bottom of banks 0x00-0x3F and 0x80-0xBF, all onto the
// same host bytes.
void mem_mapSystem() {
    for (const u32 first : {0x00u, 0x80u}) {
        mapBlocks(
            first, first + 0x3F, 0x0000, 0x1FFF, [](u32, u32) { return snesMemory.ram.get(); }, false);
        mapKind(first, first + 0x3F, 0x2000, 0x3FFF, BLOCK_PPU_REGS);
        mapKind(first, first + 0x3F, 0x4000, 0x5FFF, BLOCK_CPU_REGS);
    }
}

void mem_mapLoRom(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size) {
    mapBlocks(
        firstBank, lastBank, firstOffset, lastOffset,
        [size](u32 bank, u32 offset) {
            // Bit 7 of the bank is dropped, so bank 0x81 mirrors bank 0x01: both show 0x8000 in an
            // image of 1 MB.
            return romEntry(mem_foldOffset(size, (bank & 0x7F) * 0x8000) + (offset & 0x7FFF), offset);
        },
        true);
}

void mem_mapLoRomOffset(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size, u32 start) {
    mapLoRomSlices(firstBank, lastBank, firstOffset, lastOffset, size, start);
}

void mem_mapHiRom(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size) {
    mapHiRomBanks(firstBank, lastBank, firstOffset, lastOffset, size, 0, 0);
}

void mem_mapHiRomOffset(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size, u32 start) {
    mapHiRomBanks(firstBank, lastBank, firstOffset, lastOffset, size, start, firstBank);
}

void mem_mapLoRomSram() {
    const u32 code = snesMemory.sramSizeCode;
    if (code == 0)
        return;
    // Up to code 5, 32 KB, RAM fills the whole bank. From 64 KB on it takes the lower half and the
    // ROM mapped earlier stays visible above it.
    const u32 last = code < 6 ? 0xFFFF : 0x7FFF;
    mapKind(0x70, 0x7D, 0x0000, last, BLOCK_LOROM_SRAM);
    mapKind(0xF0, 0xFF, 0x0000, last, BLOCK_LOROM_SRAM);
}

void mem_mapHiRomSram() {
    mapKind(0x20, 0x3F, 0x6000, 0x7FFF, BLOCK_HIROM_SRAM);
    mapKind(0xA0, 0xBF, 0x6000, 0x7FFF, BLOCK_HIROM_SRAM);
}

void mem_mapWram() {
    mapBlocks(
        0x7E, 0x7E, 0x0000, 0xFFFF, [](u32, u32) { return snesMemory.ram.get(); }, false);
    mapBlocks(
        0x7F, 0x7F, 0x0000, 0xFFFF, [](u32, u32) { return snesMemory.ram.get() + 0x10000; }, false);
}

// ROM blocks get the empty kind for writes; other blocks write where they read. A read map change
// after this call does not reach the write map.
void mem_protectRomBlocks() {
    for (u32 block = 0; block < blockCount; ++block)
        snesMemory.writeMap[block] = snesMemory.romBlock[block] ? mem_kindEntry(BLOCK_NONE) : snesMemory.readMap[block];
}

// Points one of four 1 MB windows at 1 MB of the image: index 1 with value 2 makes banks 0xD0-0xDF
// show 0x200000-0x2FFFFF. The index must stay within 0-3. The write map needs no change, since
// these banks were mapped as ROM; blocks past the ROM's room read as zeros.
void sdd1_setBank(u32 index, u32 value) {
    for (u32 k = 0; k < 16; ++k) {
        const u32 bank = 0xC0 + 16 * index + k;
        for (u32 block = 0; block < 16; ++block) {
            const u32 offset = block * blockSize;
            snesMemory.readMap[(bank << 4) | block] = romEntry(value * 0x100000 + k * 0x10000 + offset, offset);
        }
    }
}

} // namespace kazo::snes
