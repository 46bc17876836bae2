// A program of the sound processor with the S-DSP's registers, run as the main loop runs them, line by line. The
// input is raw: the entry point (u16), the 128 registers, then the RAM from address 0.

#include "fuzz_target.h"

#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"
#include "in_kestan/apu/apu.h"
#include "in_kestan/apu/sdsp.h"
#include "in_kestan/apu/spc700.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/snes_settings.h"

#include <algorithm>

namespace kazo::fuzz {
namespace {

using namespace snes;

constexpr std::size_t registersOffset = 2;
// The RAM starts at byte 130, so a whole image is 130 + 65,536 = 65,666 bytes long.
constexpr std::size_t ramOffset = registersOffset + 128;
constexpr std::size_t ramSize = 0x10000;
constexpr s32 lineCycles = 1364;
// Ten frames of 262 lines with 1364 cycles each are 3,573,680 cycles, about a sixth of a second on
// an NTSC console.
constexpr int frames = 10, linesPerFrame = 262;

Bytes Image(const fixtures::SpcProgram& program) {
    Bytes image(ramOffset + ramSize);
    storeLE<u16>(image.data(), program.entry);
    std::copy_n(sdsp_resetRegisters, 128, &image[registersOffset]);
    // A block has to end within the 64 KB, as it is copied without a check.
    for (const fixtures::SpcBlock& block : program.blocks)
        std::ranges::copy(block.bytes, image.begin() + ramOffset + block.address);
    return image;
}

} // namespace

void Run(std::span<const u8> input) {
    // Only the entry point and the registers are required; the RAM may be short or missing.
    if (input.size() < ramOffset)
        return;
    snesSettings = {};
    snesSettings.outputRate = 44100;
    // The length picks the settings, so no input byte is spent on them. A whole image of 65,666
    // bytes gives interpolation 1 and, as 13,133 is odd, a separate echo buffer.
    snesSettings.interpolation = input.size() % 5;
    snesSettings.separateEchoBuffer = input.size() / 5 % 2 != 0;
    apu_closeOutput();
    apu_openOutput(10);
    apu_setTempo(0);
    // The reset has to precede the loading below, or it would overwrite the registers and the
    // entry point.
    apu_reset();

    u8 registers[128];
    std::copy_n(&input[registersOffset], 128, registers);
    sdsp.loadRegisters(registers);
    const auto ram = input.subspan(ramOffset, std::min(input.size() - ramOffset, ramSize));
    std::ranges::copy(ram, spc700.ram.get());
    spc700.pc = loadLE<u16>(input.data());

    std::vector<s16> sound;
    for (int frame = 0; frame < frames; ++frame) {
        for (int line = 0; line < linesPerFrame; ++line) {
            // The clock moves to the end of the line for the sound processor to catch up, then
            // back again. The rebase tells the APU of the step back, so the count never grows from
            // line to line.
            snesCpu.cycles += lineCycles;
            apu_lineDone();
            snesCpu.cycles -= lineCycles;
            apu_rebaseClock(snesCpu.cycles);
        }
        // Clearing the low bit keeps left and right together: 1471 waiting samples are drained as
        // 1470.
        sound.resize(static_cast<std::size_t>(std::max(apu_availableSamples() & ~1, 0)));
        apu_drainSamples(sound.data(), static_cast<s32>(sound.size()));
    }
    apu_closeOutput();
}

std::vector<Bytes> Seeds() {
    return {Image(fixtures::SpcToneProgram()), Image(fixtures::SpcToneProgram({.echo = true})),
            Image(fixtures::SpcDemoProgram()), Image(fixtures::SpcChordProgram())};
}

} // namespace kazo::fuzz
