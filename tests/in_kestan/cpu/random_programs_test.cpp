// Cartridges of random code, run frame by frame on the whole console: whatever the bytes, the processor keeps its
// invariants between frames, and the sanitizers see no fault. Random code soon changes modes, jumps into the register
// space and moves blocks, so every table and the Slow one come into play.

#include "fixtures/snsf/cartridge.h"
#include "in_kestan/apu/apu.h"
#include "in_kestan/cpu/cpu.h"
#include "in_kestan/snes_settings.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kazo::snes {
namespace {

Bytes randomCartridge(u32 seed) {
    std::mt19937 random(seed);
    Bytes rom(0x8000);
    for (u8& byte : rom)
        byte = static_cast<u8>(random());
    rom[0x7FD5] = 0x20; // LoROM
    rom[0x7FD7] = 0x08;
    rom[0x7FD8] = 0x00; // no battery RAM
    // Every vector leads into the code.
    for (u32 vector = 0x7FE4; vector < 0x8000; vector += 2)
        storeLE<u16>(&rom[vector], static_cast<u16>(0x8000 | (random() % 0x7F00)));
    storeLE<u16>(&rom[0x7FFC], 0x8000);
    return fixtures::SnesCartridge(rom);
}

const OpHandler* tableFor(u16 p) {
    if (p & flag::E)
        return opTableE1.data();
    if (p & flag::M)
        return (p & flag::X) ? opTableM1X1.data() : opTableM1X0.data();
    return (p & flag::X) ? opTableM0X1.data() : opTableM0X0.data();
}

TEST(RandomPrograms, KeepTheProcessorsInvariants) {
    int emulationFrames = 0, nativeFrames = 0;
    for (u32 seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        snesSettings = {};
        snesSettings.outputRate = 44100;
        mem_init();
        apu_openOutput(200);
        ASSERT_TRUE(mem_loadRom(randomCartridge(seed), {}));
        std::vector<s16> sound(8192);
        for (int frame = 0; frame < 30; ++frame) {
            snes_runFrame();
            apu_drainSamples(sound.data(), std::min<s32>(apu_availableSamples() & ~1, 8192));
            const SnesRegisters& r = snesRegs;
            if (r.P & flag::E) {
                ++emulationFrames;
                ASSERT_EQ(r.P & (flag::M | flag::X), flag::M | flag::X);
                ASSERT_EQ(highByte(r.S), 1);
            } else {
                ++nativeFrames;
            }
            if (r.P & flag::X) {
                ASSERT_EQ(highByte(r.X), 0);
                ASSERT_EQ(highByte(r.Y), 0);
            }
            ASSERT_EQ(r.P >> 9, 0);
            ASSERT_EQ(cpuExec.opTable, tableFor(r.P));
            ASSERT_EQ(cpuExec.pbBase, static_cast<u32>(r.PB()) << 16);
            ASSERT_EQ(cpuExec.dbBase, static_cast<u32>(r.DB) << 16);
        }
        apu_closeOutput();
        mem_deinit();
    }
    // The programs leave emulation mode, and some stay in it.
    EXPECT_GT(nativeFrames, 0);
    EXPECT_GT(emulationFrames, 0);
}

} // namespace
} // namespace kazo::snes
