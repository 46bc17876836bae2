// A raw Super NES cartridge, loaded and played by the SNSF player as if a file's chain had assembled it.

#include "fuzz_target.h"

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"

#include <algorithm>
#include <random>

namespace kazo::fuzz {
namespace {

using namespace fixtures;

// The same program as a 64 KB HiROM cartridge with battery RAM, which is also as long as the fuzzer makes its inputs.
Bytes HiRom(const Bytes& loRom) {
    Bytes rom(0x8000);
    rom.insert(rom.end(), loRom.begin(), loRom.end());
    rom[0xFFD5] = 0x21; // HiROM
    rom[0xFFD6] = 0x02; // ROM, RAM and battery
    rom[0xFFD8] = 0x03; // 8 KB
    return rom;
}

// Bytes at random where the code lies, which every vector then points into: most opcodes and modes run at once. The
// two that stop the processor for good are left out.
Bytes RandomCode() {
    constexpr u8 wai = 0xCB, stp = 0xDB, nop = 0xEA;
    Bytes rom = SnesNmiCartridge();
    std::minstd_rand random(1);
    std::generate(rom.begin(), rom.begin() + 0x7FB0, [&] {
        const auto byte = static_cast<u8>(random() >> 8);
        return byte == wai || byte == stp ? nop : byte;
    });
    return SnesCartridge(rom);
}

} // namespace

void Run(std::span<const u8> input) {
    // The cartridge comes from the input; the file, without a program, only gives the player its tags.
    static const TempFolder folder;
    static const auto file = folder.Write("tags.snsf", SnsfFile({}));
    Settings stored = {{"Interpolation", std::to_string(input.size() % 5)}, {"SkipSilenceOnStartSec", "0"}};
    KazoConfig_SNSF config(std::make_unique<MemoryConfigIO>(stored));
    config.LoadConfig();
    KazoPlayer_SNSF player(file);
    config.ConfigurePlayer(player, true);
    // A cartridge whose image the loader refuses is refused by the player too.
    if (!player.LoadCartridge({input.begin(), input.end()}, {}))
        return;
    config.ConfigurePlayer(player, false);
    Render(player, 10000);
}

std::vector<Bytes> Seeds() {
    return {SnesToneCartridge({.echo = true}),
            SnesToneCartridge({.region = snesRegionPal}),
            SnesDemoCartridge(),
            SnesChordCartridge(),
            SnesNmiCartridge(),
            SnesIrqCartridge(),
            SnesDmaCartridge(),
            SnesHdmaCartridge(),
            SnesStormCartridge(),
            SnesRegistersCartridge(),
            HiRom(SnesToneCartridge()),
            RandomCode()};
}

} // namespace kazo::fuzz
