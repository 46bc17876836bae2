/*
 * Lays out a cartridge image, loads it into newly made memories and moves the clock by hand, so
 * that the bus tests need no ROM file. A Cartridge goes through Build to the Load that takes
 * bytes. The port logs are emptied after the load, so they start with the test's own accesses.
 */
#include "console.h"

#include "in_kestan/bus/memory.h"

#include <gtest/gtest.h>

namespace kazo::snes::testing {

Bytes Cartridge::Build() const {
    Bytes image(size);
    for (u32 i = 0; i < size; ++i)
        image[i] = BlockMark(i);
    const u32 h = HeaderBase();
    const std::string padded = (title + std::string(21, ' ')).substr(0, 21);
    std::copy(padded.begin(), padded.end(), image.begin() + h + 0x10);
    const char maker[] = "01BUST";
    std::copy(maker, maker + 6, image.begin() + h);
    image[h + 0x25] = mapMode;
    image[h + 0x26] = cartType;
    image[h + 0x27] = 0x0A;
    image[h + 0x28] = sramSizeCode;
    image[h + 0x29] = region;
    image[h + 0x2A] = 0x33;
    // The complement and the checksum only have to add up to 0xFFFF; neither is computed from the
    // image.
    storeLE<u16>(&image[h + 0x2C], 0x1234);
    storeLE<u16>(&image[h + 0x2E], 0xEDCB);
    // Emulation-mode NMI and IRQ, then reset.
    storeLE<u16>(&image[h + 0x4A], nmiVector);
    storeLE<u16>(&image[h + 0x4C], resetVector);
    storeLE<u16>(&image[h + 0x4E], irqVector);
    // Copied last, so code that reaches the header or the vectors overwrites them. It must fit
    // within the image.
    std::copy(code.begin(), code.end(), image.begin() + ImageOffset(resetVector));
    return image;
}

void Load(const Bytes& image, const Bytes& sram) {
    mem_init();
    ASSERT_TRUE(mem_loadRom(image, sram));
    portWrites.clear();
    portReads.clear();
}

void Load(const Cartridge& cartridge, const Bytes& sram) {
    Load(cartridge.Build(), sram);
}

void Pass(s32 cycles) {
    snes_addCycles(cycles);
}

s64 LineTime() {
    return lineEndTime;
}

} // namespace kazo::snes::testing
