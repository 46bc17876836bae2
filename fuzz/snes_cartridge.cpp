// A raw Super NES cartridge, loaded and played by the SNSF player as if a file's chain had assembled it.

#include "fuzz_target.h"

#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"
#include "snsf_player.h"

#include <algorithm>
#include <random>

namespace kazo::fuzz {
namespace {

using namespace fixtures;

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
    // A cartridge whose image the loader refuses is refused by the player too.
    PlaySnsf(input.size(), 10000, [&](KazoPlayer_SNSF& player) {
        return player.LoadCartridge({input.begin(), input.end()}, {});
    });
}

std::vector<Bytes> Seeds() {
    // The HiROM cartridge, of 64 KB, is also as long as the fuzzer makes its inputs.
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
            SnesHiRomCartridge(SnesToneCartridge()),
            RandomCode()};
}

} // namespace kazo::fuzz
