// A console for the tests of the bus: cartridges built in memory, a clock that runs without the processor, and
// what the sound unit's ports saw.
#pragma once

#include "common/bytes.h"
#include "in_kestan/bus/bus.h"
#include "in_kestan/bus/cpuio.h"
#include "in_kestan/cpu/cpu.h"

#include <string>
#include <vector>

namespace kazo::snes::testing {

// A cartridge image with one header, at the LoROM or the HiROM position. Beyond the header and the vectors, each
// byte holds a mark of its 4 KB block, so that a read shows where it landed.
struct Cartridge {
    u32 size = 0x8000;
    bool hiRom = false;
    u8 mapMode = 0x20;
    u8 cartType = 0x00;
    u8 sramSizeCode = 0;
    u8 region = 1;
    std::string title = "BUS TEST";
    u16 resetVector = 0x8000;
    u16 nmiVector = 0x8000;
    u16 irqVector = 0x8000;
    // Code at the reset vector's place in the image.
    Bytes code{};

    // Where the part of the image that holds the header begins: 0x400000 for an extended image stored with its 4 MB
    // part first.
    u32 headerPart = 0;

    u32 HeaderBase() const { return headerPart + (hiRom ? 0xFFB0 : 0x7FB0); }
    // The image offset that a bank 0 address reaches.
    u32 ImageOffset(u16 address) const { return headerPart + (hiRom ? address : address - 0x8000); }
    Bytes Build() const;
};

inline u8 BlockMark(u32 offset) {
    return static_cast<u8>((offset >> 12) * 7 + 1);
}

// Makes the memories and loads the image; fails the test when the load fails.
void Load(const Bytes& image, const Bytes& sram = {});
void Load(const Cartridge& cartridge, const Bytes& sram = {});

// Runs the line events as if the processor took `cycles`.
void Pass(s32 cycles);
// Runs the clock until the condition holds; false if it does not within a few frames.
template <typename F>
bool PassUntil(F&& done) {
    for (s32 i = 0; i < 3 * 312 * 1364 / 2; ++i) {
        if (done())
            return true;
        Pass(2);
    }
    return done();
}

// Master cycles since the reset, counted at whole lines.
s64 LineTime();

struct PortWrite {
    s32 scanline;
    u32 port;
    u8 value;
};

// Kept by the sound unit's stand-in.
extern std::vector<PortWrite> portWrites;
extern std::vector<u32> portReads;
extern s64 lineEndTime;

} // namespace kazo::snes::testing
