// The S-DSP, programmed by SPC700 code through its register port, heard through the ring and the resampler. The
// answers follow from the hardware's arithmetic: a BRR nibble of 4 with shift 11 is 8192, the full GAIN 0x7F0 keeps
// 8128 of it, and the voice and main volumes of 0x7F leave 8064 and then 8001.

#include "fixtures/sound.h"
#include "in_kestan/apu/sound_unit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kazo::snes {
namespace {

using fixtures::Frequency;
using fixtures::Left;
using fixtures::Right;
using fixtures::Rms;

constexpr u16 directory = 0x0200, blockAddress = 0x0300, codeAddress = 0x0400;
// Eight samples of +8192 and eight of -8192, a block that loops on itself: a square wave of 16 samples.
constexpr std::array<u8, 9> squareBlock = {0xB3, 0x44, 0x44, 0x44, 0x44, 0xCC, 0xCC, 0xCC, 0xCC};
constexpr std::array<u8, 9> constantBlock = {0xB3, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44};

struct Echo {
    bool on = false;
    bool separateBuffer = false;
};

// Voice 0 plays `block` at the S-DSP's own rate. With echo, FLG opens the echo writes, the buffer is flushed for
// 250 ms, and the key-on waits for the main processor's word.
Spc700Code toneProgram(bool echo) {
    Spc700Code code;
    for (const u8 reg : {0x2D, 0x3D, 0x4D, 0x5C, 0x2C, 0x3C, 0x0D, 0x05})
        code.dsp(reg, 0);
    code.dsp(0x6C, echo ? 0x00 : 0x20);
    for (const u8 reg : {0x00, 0x01, 0x0C, 0x1C, 0x07})
        code.dsp(reg, 0x7F);
    code.dsp(0x02, 0x00).dsp(0x03, 0x10).dsp(0x04, 0).dsp(0x5D, directory >> 8);
    if (echo) {
        code.dsp(0x6D, 0x80).dsp(0x7D, 2).dsp(0x4D, 1).dsp(0x2C, 0x40).dsp(0x3C, 0x40);
        for (int k = 0; k < 7; ++k)
            code.dsp(static_cast<u8>(0x0F + 0x10 * k), 0);
        code.dsp(0x7F, 0x40).waitForPort0();
    }
    return code.dsp(0x4C, 0x01).loopForever();
}

void place(const std::array<u8, 9>& block) {
    spc700.ram[directory] = spc700.ram[directory + 2] = blockAddress & 0xFF;
    spc700.ram[directory + 1] = spc700.ram[directory + 3] = blockAddress >> 8;
    std::copy(block.begin(), block.end(), &spc700.ram[blockAddress]);
}

struct Tone {
    std::vector<s16> left, right;
};

// `frames` frames at `rate` from 100 ms after the key-on.
Tone play(const std::array<u8, 9>& block, u32 rate, u32 frames, u32 interpolation = 0, u32 voiceSwitch = 0xFF) {
    SoundUnit unit(rate, interpolation);
    apu_setVoiceSwitch(voiceSwitch);
    place(block);
    unit.start(toneProgram(false).code, codeAddress);
    unit.render(rate / 10);
    const std::vector<s16> sound = unit.render(frames);
    return {Left(sound), Right(sound)};
}

TEST(SDspSound, SquareWaveHasItsPitchAndLevelAfterResampling) {
    struct Case {
        u32 interpolation;
        double rms;
    };
    // The S-DSP runs at 31950 Hz by the ratio of the clocks, so 16 samples make 1996.9 Hz.
    for (const Case c : {Case{0, 7879}, Case{2, 7355}}) {
        const Tone tone = play(squareBlock, 44100, 44100, c.interpolation);
        EXPECT_NEAR(Frequency(tone.left, 44100), 1996.9, 0.5) << c.interpolation;
        EXPECT_NEAR(Rms(tone.left), c.rms, c.rms / 100) << c.interpolation;
        EXPECT_EQ(tone.left, tone.right);
    }
}

TEST(SDspSound, ConstantSamplesComeOutExactly) {
    const Tone tone = play(constantBlock, 44100, 4410);
    for (const s16 sample : tone.left)
        ASSERT_NEAR(sample, 8001, 1);
}

TEST(SDspSound, TheVoiceSwitchSilencesAVoiceOnBothSides) {
    const Tone muted = play(squareBlock, 44100, 4410, 0, 0xFE);
    EXPECT_EQ(fixtures::Peak(muted.left), 0);
    EXPECT_EQ(fixtures::Peak(muted.right), 0);
}

TEST(SDspSound, EchoAddsTheDelayedVoiceAfterTheBuffersLength) {
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate echo buffer" : "echo in RAM");
        // At the S-DSP's own rate the resampler copies.
        SoundUnit unit(31950, 0, separate);
        place(constantBlock);
        unit.start(toneProgram(true).code, codeAddress);
        unit.wait(250);
        unit.discard();
        apu_portWrite(0, 1);
        const std::vector<s16> left = Left(unit.render(4000));
        const auto first = std::find_if(left.begin(), left.end(), [](s16 sample) { return sample != 0; });
        ASSERT_NE(first, left.end());
        const auto start = static_cast<std::size_t>(first - left.begin());

        // Two 2 KB units of echo hold 1,024 pairs; the voice comes back through the last tap at half, and at half again
        // through EVOL: 8001 + 2016.
        for (std::size_t i = start; i < start + 1024; ++i)
            ASSERT_EQ(left[i], 8001) << i - start;
        for (std::size_t i = start + 1024; i < start + 2048; ++i)
            ASSERT_EQ(left[i], 10017) << i - start;
        // The echo lands in RAM only without the separate buffer.
        const bool ramWritten = std::any_of(&spc700.ram[0x8000], &spc700.ram[0x9000], [](u8 byte) { return byte; });
        EXPECT_EQ(ramWritten, !separate);
    }
}

} // namespace
} // namespace kazo::snes
