// The console's memories and the cartridge: work RAM, video RAM, battery RAM, the ROM image and the shadow of the
// register space, with the map of 4 KB blocks through which every access finds its target. Loading a cartridge
// undoes a copier header and the interleaved and extended layouts, scores the two header positions to choose between
// the LoROM and HiROM maps, and builds the map. No cartridge coprocessor is emulated: of the S-DD1 only the bank
// registers remain.
#pragma once

#include "common/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kazo::snes {

inline constexpr u32 ramSize = 0x20000;
inline constexpr u32 sramSize = 0x20000;
inline constexpr u32 vramSize = 0x10000;
inline constexpr u32 regShadowSize = 0x8000;
inline constexpr u32 romCapacity = 0x800000;
// Room for a copier header in front of a full 8 MB image.
inline constexpr u32 romSlack = 512;
inline constexpr u32 blockCount = 0x1000;

// A map entry below 7 is one of these; anything else is a block base: base + (address & 0xFFFF) is the byte.
enum BlockKind : std::uintptr_t {
    BLOCK_CPU_REGS = 0,
    BLOCK_PPU_REGS = 1,
    BLOCK_LOROM_SRAM = 2,
    BLOCK_HIROM_SRAM = 3,
    BLOCK_NONE = 6,
};
inline constexpr std::uintptr_t blockKindLimit = 7;

using MapEntry = u8*;

inline MapEntry mem_kindEntry(BlockKind kind) {
    return reinterpret_cast<MapEntry>(kind);
}

inline bool mem_isBlockBase(MapEntry entry) {
    return reinterpret_cast<std::uintptr_t>(entry) >= blockKindLimit;
}

inline BlockKind mem_blockKind(MapEntry entry) {
    return static_cast<BlockKind>(reinterpret_cast<std::uintptr_t>(entry));
}

// How the halves of an image above 4 MB are stored.
enum RomLayout : u8 {
    ROM_LINEAR = 0,
    ROM_EXTENDED = 1,             // not yet told apart
    ROM_EXTENDED_UPPER_FIRST = 2, // the 4 MB part comes first
    ROM_EXTENDED_SMALL_FIRST = 3,
};

struct SnesMemory {
    std::unique_ptr<u8[]> ram;
    // The register shadow, then the ROM: a LoROM bank's base, 32 KB below its slice, never leaves the allocation.
    std::unique_ptr<u8[]> romArea;
    u8* rom = nullptr;
    // The bytes behind `rom`: the image and what the header scores read beyond a small one, in whole 8 KB. The
    // rest of the cartridge space reads as zeros through `zeroBank`.
    u32 romRoom = 0;
    std::unique_ptr<u8[]> sram;
    std::unique_ptr<u8[]> vram;
    // The last byte written to each address 0x0000-0x7FFF of the register space.
    u8* regShadow = nullptr;
    std::array<MapEntry, blockCount> readMap{};
    std::array<MapEntry, blockCount> writeMap{};
    std::array<bool, blockCount> romBlock{};
    u8 romLayout = ROM_LINEAR;
    // The title and the map-mode byte after it, trimmed and cleaned.
    char cartTitle[23]{};
    char cartCode[5]{};
    u8 region = 0;
    u8 mapMode = 0;
    u8 cartType = 0;
    bool isHiRom = false;
    bool isLoRom = false;
    u8 sramSizeCode = 0;
    u32 sramAddrMask = 0;
    // The image size rounded up to 8 KB.
    u32 romSize = 0;
};

extern SnesMemory snesMemory;

// The bank that every map block past the ROM's room points to: zeros, never written, as ROM blocks are not in the
// write map.
extern std::array<u8, 0x10000> zeroBank;

// Allocates all memories afresh, zeroed, with ROM room for no image yet. Always true; running out of memory throws.
bool mem_init();
void mem_deinit();
// Loads a cartridge image and the battery RAM saved with it (empty for none), builds the map and resets the console.
// The ROM's room is made to fit the image. False for an empty image or an interleaved one that does not score as the
// map it claims.
bool mem_loadRom(std::span<const u8> image, std::span<const u8> savedSram);
// Reads the header, builds the map, applies the fixes that some titles need and sets the video timing.
void mem_initRom();

// Header scores of the two positions, 512 bytes further in with `skipHeader`, `offset` bytes into the image.
int mem_rateHiRom(bool skipHeader, u32 offset);
int mem_rateLoRom(bool skipHeader, u32 offset);
// Restores the order of an image whose 32 KB halves of each 64 KB were stored apart.
void mem_deinterleave(u32 size, u32 start);
// Every character outside 32..126 becomes '_'.
std::string mem_cleanName(std::string_view text);

// Where position `p` of a ROM of `size` bytes lies: a size that is not a power of two repeats its last such part.
u32 mem_foldOffset(u32 size, u32 p);

// The builders of the map. Banks and offsets are inclusive ranges; an offset range covers whole 4 KB blocks.
void mem_mapSystem();
void mem_mapLoRom(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size);
void mem_mapLoRomOffset(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size, u32 start);
void mem_mapHiRom(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size);
void mem_mapHiRomOffset(u32 firstBank, u32 lastBank, u32 firstOffset, u32 lastOffset, u32 size, u32 start);
void mem_mapLoRomSram();
void mem_mapHiRomSram();
void mem_mapWram();
void mem_protectRomBlocks();

// The S-DD1's bank registers 0x4804-0x4807: 1 MB `value` of the ROM appears in banks 0xC0 + 16 `index` onward.
void sdd1_setBank(u32 index, u32 value);

} // namespace kazo::snes
