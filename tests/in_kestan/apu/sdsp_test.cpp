// The S-DSP, programmed by SPC700 code through its register port, heard through the ring and the resampler. The
// answers follow from the hardware's arithmetic: a BRR nibble of 4 with shift 11 is 8192, the full GAIN 0x7F0 keeps
// 8128 of it, and the voice and main volumes of 0x7F leave 8064 and then 8001.

#include "common/bits.h"
#include "fixtures/sound.h"
#include "in_kestan/apu/sound_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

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
fixtures::SpcCode toneProgram(bool echo) {
    using namespace fixtures::dsp;
    fixtures::SpcCode code(codeAddress);
    for (const u8 reg : {PMON, NON, EON, KOFF, EVOLL, EVOLR, EFB, ADSR1})
        code.Dsp(reg, 0);
    code.Dsp(FLG, echo ? 0x00 : 0x20);
    for (const u8 reg : {VOLL, VOLR, MVOLL, MVOLR, GAIN})
        code.Dsp(reg, 0x7F);
    code.Dsp(PITCHL, 0x00).Dsp(PITCHH, 0x10).Dsp(SRCN, 0).Dsp(DIR, directory >> 8);
    if (echo) {
        code.Dsp(ESA, 0x80).Dsp(EDL, 2).Dsp(EON, 1).Dsp(EVOLL, 0x40).Dsp(EVOLR, 0x40);
        for (unsigned tap = 0; tap < 7; ++tap)
            code.Dsp(Fir(tap), 0);
        // Waits for the main processor to write something other than 0 to port 0.
        const u16 wait = code.Here();
        code.Dsp(Fir(7), 0x40).Op({0xE4, 0xF4}).Branch(0xF0, wait);
    }
    code.Dsp(KON, 0x01);
    return code.Halt();
}

void place(std::array<u8, 9> block) {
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
    unit.start(toneProgram(false));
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
        unit.start(toneProgram(true));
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

namespace kazo::snes {
namespace {

using namespace fixtures::dsp;
constexpr u8 ENVX = 0x08, OUTX = 0x09, ENDX = 0x7C;

// The S-DSP driven directly: registers written as the SPC700 would, and whole samples run at once.
class SDspTest : public testing::Test {
protected:
    SDspTest() : unit(31950) {
        run(8); // the soft reset releases the voices that the power-on registers key on
        for (const u8 reg : {PMON, NON, EON, KOFF, EVOLL, EVOLR, EFB, ADSR1, KON, EDL})
            sdsp.writeRegister(reg, 0);
        sdsp.writeRegister(DIR, directory >> 8);
        sdsp.writeRegister(FLG, 0x20);
        sdsp.writeRegister(MVOLL, 0x7F);
        sdsp.writeRegister(MVOLR, 0x7F);
        unit.discard();
    }

    static void voice(u32 v, u8 gain = 0x7F, u16 pitch = 0x1000) {
        sdsp.writeRegister(Voice(v, VOLL), 0x7F);
        sdsp.writeRegister(Voice(v, VOLR), 0x7F);
        sdsp.writeRegister(Voice(v, PITCHL), static_cast<u8>(pitch));
        sdsp.writeRegister(Voice(v, PITCHH), static_cast<u8>(pitch >> 8));
        sdsp.writeRegister(Voice(v, SRCN), 0);
        sdsp.writeRegister(Voice(v, ADSR1), 0);
        sdsp.writeRegister(Voice(v, GAIN), gain);
    }

    static void keyOn(u32 voices) { sdsp.writeRegister(KON, static_cast<u8>(voices)); }

    static void run(u32 samples) { sdsp.advance(static_cast<s32>(32 * samples)); }

    // The left output of the next samples.
    std::vector<s16> left(u32 samples) {
        std::vector<s16> out;
        for (u32 i = 0; i < samples; ++i) {
            run(1);
            ++elapsed;
            std::vector<s16> pair(static_cast<std::size_t>(apu_availableSamples()));
            if (!pair.empty())
                apu_drainSamples(pair.data(), static_cast<s32>(pair.size()));
            for (std::size_t j = 0; j < pair.size(); j += 2)
                out.push_back(pair[j]);
        }
        return out;
    }

    SoundUnit unit;
    u32 elapsed = 0; // samples heard through `left`
};

TEST_F(SDspTest, PowerOnIsSilentWithEveryVoiceReleased) {
    SoundUnit fresh(31950);
    place(squareBlock);
    run(200);
    std::vector<s16> out(static_cast<std::size_t>(apu_availableSamples()));
    apu_drainSamples(out.data(), static_cast<s32>(out.size()));
    EXPECT_EQ(out.size(), 400u);
    EXPECT_EQ(fixtures::Peak(out), 0);
    for (const SDspVoice& v : sdsp.voices) {
        EXPECT_EQ(v.envelopePhase, EnvelopePhase::Release);
        EXPECT_EQ(v.voiceEnvelope, 0);
    }
}

TEST_F(SDspTest, EveryInterpolationKeepsAConstantAndUnknownValuesMeanGaussian) {
    struct Case {
        u32 interpolation;
        int tolerance;
    };
    // The Gaussian and cubic weights sum to 2048 and the sinc rows to about 16384, so a constant stays one.
    std::map<u32, std::vector<s16>> heard;
    for (const Case c : {Case{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 2}, {200, 2}}) {
        snesSettings.interpolation = c.interpolation;
        place(constantBlock);
        voice(0);
        keyOn(1);
        heard[c.interpolation] = left(200);
        for (std::size_t i = 100; i < 200; ++i)
            ASSERT_NEAR(heard[c.interpolation][i], 8001, c.tolerance) << c.interpolation << " at " << i;
        sdsp.writeRegister(KOFF, 1);
        left(200);
        sdsp.writeRegister(KOFF, 0);
    }
    EXPECT_EQ(heard[5], heard[2]);
    EXPECT_EQ(heard[200], heard[2]);
}

TEST_F(SDspTest, KeyOnIsTakenEveryOtherSampleAndStartsFromZeroInAttack) {
    place(constantBlock);
    voice(0);
    std::set<u32> startParities, delays;
    for (u32 delay = 0; delay < 4; ++delay) {
        // A release falls by 8 a sample, so 300 samples silence the voice.
        sdsp.writeRegister(KOFF, 1);
        left(300);
        sdsp.writeRegister(KOFF, 0);
        left(delay);
        const u32 written = elapsed;
        keyOn(1);
        const std::vector<s16> out = left(20);
        const auto first = std::find_if(out.begin(), out.end(), [](s16 s) { return s != 0; });
        ASSERT_NE(first, out.end());
        const auto heard = written + static_cast<u32>(first - out.begin());
        startParities.insert(heard % 2);
        delays.insert(heard - written);
        EXPECT_EQ(sdsp.voices[0].envelopePhase, EnvelopePhase::Attack);
    }
    EXPECT_EQ(startParities.size(), 1u);
    // Taken at once or a sample late; decoding begins three samples later, and the voice is heard after that.
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(*delays.rbegin() - *delays.begin(), 1u);
    EXPECT_GE(*delays.begin(), 5u);
    EXPECT_LE(*delays.rbegin(), 8u);
}

TEST_F(SDspTest, AnEndWithoutLoopSilencesTheVoiceAndALoopSetsEndx) {
    struct Case {
        u8 secondHeader;
        bool heardAfter;
    };
    // A block of +8192 is followed by one that ends the sample, with or without a loop back to the first.
    for (const Case c : {Case{0xB1, false}, Case{0xB3, true}}) {
        place(constantBlock);
        spc700.ram[blockAddress] = 0xB0;
        std::copy(constantBlock.begin(), constantBlock.end(), &spc700.ram[blockAddress + 9]);
        spc700.ram[blockAddress + 9] = c.secondHeader;
        voice(0);
        sdsp.writeRegister(ENDX, 0);
        keyOn(1);
        const std::vector<s16> out = left(60);
        EXPECT_NE(out[12], 0) << int{c.secondHeader};
        EXPECT_EQ(out[59] != 0, c.heardAfter) << int{c.secondHeader};
        EXPECT_EQ(sdsp.readRegister(ENDX) & 1, 1) << "the end of a sample sets ENDX either way";
        sdsp.writeRegister(KOFF, 1);
        left(300);
        sdsp.writeRegister(KOFF, 0);
    }
}

TEST_F(SDspTest, BentGainRisesBy32ThenBy8) {
    place(constantBlock);
    voice(0, 0xFF); // bent line at the fastest rate
    keyOn(1);
    left(6);
    std::vector<s32> envelope;
    for (int i = 0; i < 200; ++i) {
        run(1);
        envelope.push_back(sdsp.voices[0].voiceEnvelope);
    }
    for (std::size_t i = 1; i < envelope.size() && envelope[i] < 0x7FF; ++i)
        ASSERT_EQ(envelope[i] - envelope[i - 1], envelope[i - 1] < 0x600 ? 32 : 8) << envelope[i - 1];
    EXPECT_EQ(envelope.back(), 0x7FF);
}

TEST_F(SDspTest, AdsrAttacksDecaysToTheSustainLevelAndHolds) {
    place(constantBlock);
    voice(0);
    // Attack 10 (rate 21: +32 every 20 samples, 40 ms to the top), decay 7 (rate 30), sustain level 3, sustain rate 0.
    sdsp.writeRegister(Voice(0, ADSR1), 0x80 | 0x70 | 0x0A);
    sdsp.writeRegister(Voice(0, ADSR2), 3 << 5);
    keyOn(1);
    std::vector<s32> envelope;
    for (int i = 0; i < 2000; ++i) {
        run(1);
        envelope.push_back(sdsp.voices[0].voiceEnvelope);
    }
    // The attack turns into the decay as soon as its next step would overflow, just short of the top.
    const auto peak = std::max_element(envelope.begin(), envelope.end());
    EXPECT_GE(*peak, 0x7E0);
    EXPECT_NEAR(static_cast<double>(peak - envelope.begin()), 64 * 20, 40);
    // Sustain level 3 holds at 4/8 of the full envelope: the decay ends when its next step would go below.
    EXPECT_EQ(sdsp.voices[0].envelopePhase, EnvelopePhase::Sustain);
    EXPECT_NEAR(envelope.back(), 0x400, 8);
    EXPECT_EQ(envelope[1800], envelope.back());
}

// Each filter against its published arithmetic, worked out here on the looping block's stream: the twelve samples the
// voice holds must be twelve in a row of it. A shift of 10 lets the filters clip, and doubling then wraps.
TEST_F(SDspTest, BrrFiltersPredictFromTheLastTwoSamples) {
    for (const u8 filter : {1, 2, 3}) {
        const std::array<u8, 9> block = {
            static_cast<u8>(0xA3 | filter << 2), 0x7F, 0x19, 0xE2, 0x4C, 0x80, 0x3F, 0xA5, 0x17};
        std::vector<s32> stream;
        s32 previous = 0, older = 0;
        for (int pass = 0; pass < 8; ++pass) {
            for (int i = 1; i < 9; ++i) {
                for (const int half : {4, 0}) {
                    s32 sample = (signExtend<4>(block[i] >> half) << 10) >> 1;
                    const s32 p1 = previous, p2 = older >> 1;
                    if (filter == 1)
                        sample += (p1 >> 1) + ((-p1) >> 5);
                    else if (filter == 2)
                        sample += p1 - p2 + (p2 >> 4) + ((-3 * p1) >> 6);
                    else
                        sample += p1 - p2 + ((-13 * p1) >> 7) + ((3 * p2) >> 4);
                    sample = static_cast<s16>(std::clamp(sample, -32768, 32767) * 2);
                    stream.push_back(sample);
                    older = previous;
                    previous = sample;
                }
            }
        }

        place(block);
        voice(0);
        SDspVoice& decoded = sdsp.voices[0];
        std::fill(std::begin(decoded.decodedHistory), std::end(decoded.decodedHistory), 0);
        keyOn(1);
        run(40);
        bool found = false;
        for (std::size_t end = 12; end <= stream.size() && !found; end += 4) {
            found = true;
            for (int k = 0; k < 12; ++k)
                found = found && decoded.decodedHistory[(decoded.historyIndex + k) % 12] == stream[end - 12 + k];
        }
        EXPECT_TRUE(found) << "filter " << int{filter};
        sdsp.writeRegister(KOFF, 1);
        run(40);
        sdsp.writeRegister(KOFF, 0);
    }
}

TEST_F(SDspTest, LargeShiftsGiveMinus2048OrZero) {
    for (const u8 shift : {13, 14, 15}) {
        place({static_cast<u8>(shift << 4 | 3), 0x8C, 0x7F, 0x8C, 0x7F, 0x8C, 0x7F, 0x8C, 0x7F});
        voice(0);
        keyOn(1);
        left(20);
        for (int k = 0; k < 12; ++k) {
            const s32 sample = sdsp.voices[0].decodedHistory[k];
            EXPECT_TRUE(sample == -4096 || sample == 0) << int{shift} << ": " << sample;
        }
        EXPECT_NE(std::count(sdsp.voices[0].decodedHistory, sdsp.voices[0].decodedHistory + 12, -4096), 0);
        sdsp.writeRegister(KOFF, 1);
        left(40);
        sdsp.writeRegister(KOFF, 0);
    }
}

TEST_F(SDspTest, ASwitchedOffVoiceLeavesMainAndEchoButKeepsItsRegisters) {
    place(constantBlock);
    voice(3);
    sdsp.writeRegister(ESA, 0x80);
    sdsp.writeRegister(EDL, 1);
    sdsp.writeRegister(EON, 0x08);
    sdsp.writeRegister(Fir(7), 0x40);
    sdsp.writeRegister(EVOLL, 0x40);
    sdsp.writeRegister(FLG, 0x00);
    apu_setVoiceSwitch(0xF7);
    keyOn(0x08);
    EXPECT_EQ(fixtures::Peak(left(2000)), 0);
    EXPECT_NE(sdsp.readRegister(Voice(3, ENVX)), 0);
    EXPECT_NE(sdsp.readRegister(Voice(3, OUTX)), 0);
    apu_setVoiceSwitch(0xFF);
    EXPECT_NEAR(left(10).back(), 8001, 1);
}

TEST_F(SDspTest, EchoOfLengthZeroUsesFourBytes) {
    sdsp.writeRegister(ESA, 0x80);
    left(8000); // the span of the power-on registers, 28 KB, runs out before EDL 0 takes over
    std::fill_n(&spc700.ram[0x8000], 0x1000, u8{0x55});
    sdsp.writeRegister(FLG, 0x00);
    left(2000);
    EXPECT_EQ(std::count(&spc700.ram[0x8000], &spc700.ram[0x8004], 0), 4);
    EXPECT_EQ(std::count(&spc700.ram[0x8004], &spc700.ram[0x9000], 0x55), 0x1000 - 4);
}

TEST_F(SDspTest, PitchModulationScalesByThePreviousVoicesOutput) {
    place(squareBlock);
    // Voice 0 is a constant 8128 that is not heard; voice 1 is the square, its pitch raised by 8128 / 32 / 1024.
    std::copy(constantBlock.begin(), constantBlock.end(), &spc700.ram[0x0380]);
    spc700.ram[directory + 4] = spc700.ram[directory + 6] = 0x80;
    spc700.ram[directory + 5] = spc700.ram[directory + 7] = 0x03;
    voice(0);
    sdsp.writeRegister(Voice(0, SRCN), 1);
    sdsp.writeRegister(Voice(0, VOLL), 0);
    sdsp.writeRegister(Voice(0, VOLR), 0);
    voice(1);
    sdsp.writeRegister(PMON, 0x02);
    keyOn(0x03);
    left(100);
    const double pitch = 0x1000 + ((8128 >> 5) * 0x1000 >> 10);
    EXPECT_NEAR(Frequency(left(16000), 31950), 31950 * pitch / 0x1000 / 16, 1);
}

TEST_F(SDspTest, NoiseRepeatsAfter32767Steps) {
    voice(0);
    sdsp.writeRegister(NON, 1);
    sdsp.writeRegister(FLG, 0x3F); // the fastest noise, a step a sample
    keyOn(1);
    left(20);
    const std::vector<s16> noise = left(2 * 32767 + 100);
    // 15 bits of shift register with the right feedback run through every state but zero.
    for (std::size_t i = 0; i < 32767 + 100; ++i)
        ASSERT_EQ(noise[i], noise[i + 32767]) << i;
    for (const std::size_t divisor : {7u, 31u, 151u}) {
        const std::size_t period = 32767 / divisor;
        EXPECT_FALSE(std::equal(noise.begin(), noise.begin() + 1000, noise.begin() + period)) << period;
    }
}

} // namespace
} // namespace kazo::snes
