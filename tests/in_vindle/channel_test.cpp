/*
 * Plays short sequences through the sound channels and checks what comes out against formulas and
 * hand-worked numbers. The tests look at a channel in two ways: they render samples and measure
 * pitch, level or error, or they move the sequencer on by ticks and read the timer and volume of
 * the square channel. Small helpers turn those registers back into semitones and decibels. A
 * player keeps its state between calls, so the order of the renders and ticks within a test
 * matters.
 */
#include "playing.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace kazo::ncsf {
namespace {

using namespace fixtures;
using enum Command;
using std::numbers::pi;

// The pitch test stores its errors in this order and compares them by index, so a change of order
// changes what it claims.
constexpr Interpolation allInterpolations[] = {Interpolation::None, Interpolation::Linear, Interpolation::Lagrange4,
                                               Interpolation::Lagrange6, Interpolation::Sinc};

// At 44,100 Hz, every first note sounds by then.
constexpr std::size_t leadIn = 1000;

// Pan 0 puts the whole sound on the left at full level, so tests can take Left alone. A note of
// length 0 is not ended by its length, and a looped wave goes on sounding after the sequence's
// End.
Sdat OneWave(const Wave& wave, u8 key = 60) {
    return {.sequences = {Sequence().Set(Pan, 0).Note(key, 0).Do(End)}, .instruments = {Region{}}, .waves = {wave}};
}

// Above middle C, of a square wave.
double Semitones(const Channel& channel) {
    // The timer counts up to 0x10000, so the difference is the period. Half the period is an
    // octave up: a difference of 4002 gives 12 * log2(2) = 12.
    return 12 * std::log2(8004.0 / (0x10000 - channel.timer));
}

double Decibels(const Channel& channel) {
    // The shift is an index and not a power of two, as its last step goes from 4 to 16. A
    // multiplier of 127 is 0 dB with shift 0 and about -6 dB with shift 1.
    constexpr int divisors[] = {1, 2, 4, 16};
    return 20 * std::log10(channel.control.volumeMultiplier / 127.0 / divisors[channel.control.volumeShift]);
}

int TicksWhile(Playing& playing, ChannelState state) {
    int ticks = 0;
    // The limit makes a channel that is stuck in one state fail the comparison instead of hanging
    // the test. On return the channel is already in its next state, so phases have to be timed in
    // their order.
    for (; playing.square.state == state && ticks < 10'000; ++ticks)
        playing.Ticks(1);
    return ticks;
}

// What is left of the samples, in RMS, when the sine of this frequency that fits them best is taken away.
double ErrorAgainstSine(const std::vector<s16>& samples, double cyclesPerSample) {
    const double step = 2 * pi * cyclesPerSample;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double s = std::sin(step * i), c = std::cos(step * i), y = samples[i];
        // These sums are all that a least-squares fit of a * sin + b * cos needs. Amplitude and
        // phase are left free, so only noise, distortion and a wrong frequency count as error.
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c, yy += y * y;
    }
    // The energy of the best fit, from solving the two normal equations; the divisor is their
    // determinant. What remains of yy is the energy that the sine does not explain.
    const double fitted = (cc * ys * ys - 2 * sc * ys * yc + ss * yc * yc) / (ss * cc - sc * sc);
    return std::sqrt((yy - fitted) / samples.size());
}

TEST(Channel, ALoopedSineKeepsItsPitchAndGetsPurerWithEachInterpolation) {
    // The wave holds one period in 16 samples, so the sample rate is divided by 16.
    const double frequency = 16'756'991.0 / standardTimer / 16;
    std::vector<double> errors;
    for (const Interpolation interpolation : allInterpolations) {
        const auto sine = Left(Playing(OneWave(Pcm16(Sine(16, 0.9), 0))).Render(20'000, interpolation), leadIn);
        EXPECT_NEAR(Frequency(sine, 44100), frequency, 0.2);
        EXPECT_NEAR(Rms(sine), 0.9 * 32767 / std::sqrt(2), 300);
        errors.push_back(ErrorAgainstSine(sine, frequency / 44100));
    }
    EXPECT_GT(errors[0], 10 * errors[1]);
    EXPECT_GT(errors[1], 10 * errors[2]);
    EXPECT_GT(errors[2], 4 * errors[3]);
    // Sinc is held against linear interpolation only; nothing is claimed about sinc and the
    // Lagrange kinds.
    EXPECT_GT(errors[1], 4 * errors[4]);
}

TEST(Channel, TheSincFilterFollowsItsFormula) {
    // The square in the argument makes neighbouring samples irregular, so that a tap with a wrong
    // weight or place shows.
    const Samples wave = Sample(16, [](int i) { return std::sin(i * i); });
    const std::vector<double> samples(wave.begin(), wave.end());
    for (const double increment : {0.3, 1.0, 2.0, 8.0}) {
        for (const double fraction : {0.0, 0.25, 0.875}) {
            double sum = 0, total = 0;
            // Tap 0 is samples[7], so a fraction of 0 falls on that sample and 8 taps lie after
            // it.
            for (int tap = -7; tap <= 8; ++tap) {
                const double x = pi * (tap - fraction), stretched = x / std::max(increment, 1.0);
                // The window is 1 at x = 0 and reaches 0.40897 - 0.5 + 0.09103 = 0 at a distance
                // of 8 taps. An increment above 1 stretches the sinc but not the window.
                const double weight = (0.40897 + 0.5 * std::cos(x / 8) + 0.09103 * std::cos(x / 4)) *
                                      (x == 0 ? 1 : std::sin(stretched) / stretched);
                sum += weight * samples[tap + 7];
                total += weight;
            }
            // Dividing by the sum of the weights keeps a constant wave at its level for every
            // fraction and increment.
            const double expected = sum / total;
            EXPECT_NEAR(SincFilter::Instance().Interpolate({samples.data()}, fraction, increment), expected, 1e-6);

            // Beside another point, each comes out as it does alone.
            const std::vector<double> other(samples.rbegin(), samples.rend());
            const double otherFraction = (1 - fraction) / 2;
            const double alone = SincFilter::Instance().Interpolate({other.data()}, otherFraction, increment);
            const auto pair =
                SincFilter::Instance().Interpolate({Taps{samples.data()}, Taps{other.data()}},
                                                   {fraction, otherFraction}, SincFilter::StretchFor(increment));
            EXPECT_EQ(pair[0], SincFilter::Instance().Interpolate({samples.data()}, fraction, increment));
            EXPECT_EQ(pair[1], alone);

            // A run of a wave holds the taps in another order, and its points come in pairs, the last one alone.
            std::vector<double> run(samples.size());
            // The order is turned by two places: run[0] is samples[2], and samples[0] and
            // samples[1] end up at 14 and 15.
            for (std::size_t i = 0; i < run.size(); ++i)
                run[i] = samples[(i + 2) % run.size()];
            const std::array<RunTaps, 3> runTaps = {RunTaps{run.data()}, RunTaps{run.data()}, RunTaps{run.data()}};
            // The first two points form a pair and the third is left alone. The last two share a
            // fraction, so both ways of computing have to give the same bits.
            const std::array fractions = {otherFraction, fraction, fraction};
            std::array<double, 3> fromRun{};
            SincFilter::Instance().Interpolate(runTaps, fractions, SincFilter::StretchFor(increment), fromRun);
            EXPECT_EQ(fromRun[0], SincFilter::Instance().Interpolate({samples.data()}, otherFraction, increment));
            EXPECT_EQ(fromRun[1], pair[0]);
            EXPECT_EQ(fromRun[2], pair[0]);
        }
    }
}

// A channel plays a block at once, and the sinc filter takes its frames in pairs: a frame at a time must give the same
// samples, to the bit, up to and past the end of a wave, slower and faster than the output.
TEST(Channel, BlocksOfAnyLengthGiveTheSameSamples) {
    const Samples wave = Sample(1001, [](int i) { return std::sin(i * 0.05) * 0.8; });
    for (const Wave& shape : {Pcm16(wave), Pcm16(wave, 500)}) {
        for (const u8 key : {40, 60, 67, 90}) {
            for (const Interpolation interpolation : allInterpolations) {
                Playing whole(OneWave(shape, key)), pieces(OneWave(shape, key));
                const Sound expected = whole.Render(6000, interpolation);
                Sound sound;
                // Lengths go 1, 2, up to 7 and round again, so that pairs of frames are split at
                // ever different places.
                for (std::size_t length = 1; sound.size() < expected.size(); length = length % 7 + 1) {
                    // A frame is two samples, hence the half. The minimum cuts the last piece: 214
                    // rounds of 28 frames make 5992, then 1, 2 and 3 follow, and the 4 is cut to
                    // 2.
                    const Sound piece =
                        pieces.Render(std::min(length, (expected.size() - sound.size()) / 2), interpolation);
                    sound.insert(sound.end(), piece.begin(), piece.end());
                }
                EXPECT_EQ(sound, expected);
                EXPECT_EQ(pieces.pcm.state, whole.pcm.state);
            }
        }
    }
}

// Over long blocks the sinc filter reads its taps from the wave, and brings the history up to date afterwards: the
// interpolator that follows it must find the history as it would be after frames one by one.
TEST(Channel, TheHistoryIsTheSameAfterLongBlocks) {
    const Wave wave = Pcm16(Sample(1001, [](int i) { return std::sin(i * 0.05) * 0.8; }), 500);
    for (const u8 key : {40, 67, 90}) {
        // Both players live through all four interpolators, so each one starts from the history
        // that the one before it left. A mistake in that history shows in the first samples after
        // a change.
        Playing whole(OneWave(wave, key)), frames(OneWave(wave, key));
        for (const Interpolation interpolation :
             {Interpolation::Sinc, Interpolation::Lagrange6, Interpolation::Sinc, Interpolation::Linear}) {
            const Sound expected = whole.Render(1500, interpolation);
            Sound sound;
            while (sound.size() < expected.size()) {
                const Sound frame = frames.Render(1, interpolation);
                sound.insert(sound.end(), frame.begin(), frame.end());
            }
            EXPECT_EQ(sound, expected);
        }
    }
}

TEST(Channel, TheInterpolatorsLagTwoSamplesBehind) {
    // Sample i holds (i + 1) * 100, which stays within 16 bits up to 30,000. These interpolators
    // reproduce a straight line exactly, so any difference beyond rounding is lag.
    const Wave ramp = Pcm16(Sample(300, [](int i) { return (i + 1) * 100 / 32767.0; }));
    for (const Interpolation interpolation :
         {Interpolation::Linear, Interpolation::Lagrange4, Interpolation::Lagrange6}) {
        Playing playing(OneWave(ramp));
        playing.Render(800, interpolation);
        // The position has to be read before the frame that is compared, as rendering moves it on.
        // At 150.5 the ramp itself is at 15150, and two samples earlier it was at 14950.
        const double position = playing.pcm.position;
        EXPECT_NEAR(playing.Render(1, interpolation)[0], (position + 1 - 2) * 100, 1);
    }
}

TEST(Channel, WavesEndUnlessTheyHaveALoop) {
    const Samples level(8, 10'000);
    Wave adpcmFromHeader = ImaAdpcm(level, 0);
    // Word 0 is the ADPCM header, so this loop starts ahead of the first sample, and it still has
    // to go on sounding.
    adpcmFromHeader.loopStartWords = 0;
    // A loop that starts at the end of the wave, 8 of 8, is empty and counts as none, and so does
    // a loop in a wave without samples. From 6, the last two samples repeat.
    const std::pair<Wave, bool> cases[] = {{Pcm16(level), false},        {Pcm16(level, 8), false},
                                           {Pcm16({}, 0), false},        {Pcm16(level, 6), true},
                                           {Pcm16({900, 900}, 0), true}, {adpcmFromHeader, true}};
    for (const auto& [wave, loops] : cases) {
        for (const Interpolation interpolation : allInterpolations) {
            for (const u8 key : {40, 60, 127}) {
                Playing playing(OneWave(wave, key));
                EXPECT_EQ(Peak(Left(playing.Render(2 * leadIn, interpolation), leadIn)) != 0, loops);
                EXPECT_EQ(playing.pcm.state != ChannelState::None, loops);
            }
        }
    }
}

TEST(Channel, TonesHaveTheirDutyAndTheirNoiseForEver) {
    // Duty n is high for n + 1 eighths of the period, except for 7, which is never high.
    const double highShares[] = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0};
    for (u16 duty = 0; duty < 8; ++duty) {
        Playing playing(Sequence().Set(Pan, 0).Note(69, 0).Do(End), {.type = 2, .wave = duty});
        const auto tone = Left(playing.Render(20'000), leadIn);
        EXPECT_NEAR(std::count(tone.begin(), tone.end(), 32767) / double(tone.size()), highShares[duty], 0.01);
    }

    // From 0x7FFF the register shifts out 14 ones, 14 zeros and a one. A step lasts 21.06 frames.
    Playing noise(Sequence().Set(Pan, 0).Note(60, 0).Do(End), noiseRegion);
    const auto levels = Left(noise.Render(2000));
    // A one gives the low level, so the first run is the 14 ones and the next, high, the 14 zeros.
    // Each lasts 14 * 21.06 = 294.8 frames.
    const auto first = std::find(levels.begin(), levels.end(), -32767);
    const auto second = std::find(first, levels.end(), 32767);
    EXPECT_NEAR(second - first, 14 * 21.06, 1);
    EXPECT_NEAR(std::find(second, levels.end(), -32767) - second, 14 * 21.06, 1);

    Playing held(Sequence().Note(69, 0).Do(End));
    held.Render(leadIn);
    // This is 256 short of 2^31. A second of tone later the pitch must be unharmed and the
    // position small again, which needs it to be wrapped on the way.
    held.square.position = 0x7FFFFF00;
    EXPECT_NEAR(Frequency(Left(held.Render(44100)), 44100), 440.1, 0.05);
    EXPECT_LT(held.square.position, 1 << 30);
}

TEST(Channel, TheEnvelopeTakesItsTimes) {
    // The sequence's release of 100 takes the place of the region's 0, and gives the rate of 295
    // used below.
    Playing playing(Sequence().Set(Release, 100).Note(60, 200).Do(End),
                    {.type = 2, .attack = 120, .decay = 110, .sustain = 64, .release = 0});
    playing.Ticks(2);
    ASSERT_EQ(playing.square.state, ChannelState::Start);
    playing.Ticks(1);

    // 72.3 dB shrink to 63/256 each tick, and the last tenth goes in one. In 1/128 of a tenth, the level then falls
    // 11.9 dB by 480 a tick, and the rest by 295.
    const int attack = 1 + TicksWhile(playing, ChannelState::Attack);
    // log(723) / log(256 / 63) is 4.7, so 5 ticks, and one more for the last tenth. The 1 added
    // above is the tick that left the Start state.
    EXPECT_EQ(attack, std::ceil(std::log(723) / std::log(256 / 63.0)) + 1);
    EXPECT_EQ(Decibels(playing.square), 0);
    const int decay = TicksWhile(playing, ChannelState::Decay);
    EXPECT_EQ(decay, std::ceil(119 * 128 / 480.0));
    EXPECT_NEAR(Decibels(playing.square), 40 * std::log10(64 / 127.0), 0.15);
    // The note's 200 steps are 400 ticks, counted from the attack: 6 of attack, 32 of decay, and
    // the rest is sustain.
    EXPECT_EQ(attack + decay + TicksWhile(playing, ChannelState::Sustain), 2 * 200 + 1);
    EXPECT_EQ(1 + TicksWhile(playing, ChannelState::Release), std::ceil((723 - 119) * 128 / 295.0));

    // Up to 108 the level is 255 - value, as in 255 - 108 = 147; 109 no longer fits that. 200 is
    // out of range and gives the same as 0.
    for (const auto& [value, level] : {std::pair(127, 0), {109, 143}, {108, 147}, {0, 255}, {200, 255}})
        EXPECT_EQ(ConvertAttack(value), level);
    // From 50 to 125 the rate is 7680 / (126 - value), rounded down: 7680 / 76 = 101 for 50. At 49
    // it is 2 * 49 + 1 = 99.
    for (const auto& [value, rate] : {std::pair(127, 0xFFFF), {126, 15360}, {125, 7680}, {50, 101}, {49, 99}, {128, 1}})
        EXPECT_EQ(ConvertEnvelopeRate(value), rate);
}

TEST(Channel, VolumesMultiplyAndPanSplits) {
    const auto peaks = [](Command command, int value, u8 regionPan = 64, u8 velocity = 127, u8 sequenceVolume = 127) {
        // The command comes while the note sounds.
        Playing playing({.sequences = {Sequence().Note(69, 0, velocity).Rest(1).Set(command, value).Do(End)},
                         .instruments = {Region{.type = 2, .pan = regionPan}},
                         .volume = sequenceVolume});
        const Sound sound = playing.Render(3000);
        const auto top = [](const std::vector<s16>& side) { return int{*std::max_element(side.begin(), side.end())}; };
        return std::pair(top(Left(sound, 2000)), top(Right(sound, 2000)));
    };
    // The two pans add up around the centre of 64: 54 + 42 - 64 = 32, which leaves 127 - 32 = 95
    // for the left. 100 with 100 would be 136 and stops at 127, which counts as a full 128.
    EXPECT_EQ(peaks(Pan, 64), std::pair(32767 * 63 / 128, 32767 * 64 / 128));
    EXPECT_EQ(peaks(Pan, 0), std::pair(32767, 0));
    EXPECT_EQ(peaks(Pan, 100, 100), std::pair(0, 32767));
    EXPECT_EQ(peaks(Pan, 54, 42), std::pair(32767 * 95 / 128, 32767 * 32 / 128));

    for (const Command command : {Volume, Expression, MasterVolume}) {
        for (const int volume : {0, 20, 50, 70, 100, 127, 255}) {
            // Volumes act by their square and stop at 127, so 255 sounds like 127. For 0 the
            // tolerance is 0 too, so it has to be silent.
            const double expected = 32767 * std::pow(std::min(volume, 127) / 127.0, 2);
            EXPECT_NEAR(peaks(command, volume, 0).first, expected, expected / 50) << volume;
        }
    }
    // Velocity is squared like the others, but the volume of the sequence itself acts in
    // proportion.
    EXPECT_NEAR(peaks(Volume, 127, 0, 90, 64).first, 32767 * std::pow(90 / 127.0, 2) * 64 / 127, 8300 / 50);
}

TEST(Channel, PitchFollowsKeyTransposeAndBend) {
    Playing playing(Sequence().Set(Transpose, -5).Note(70, 0).Rest(1).Set(BendRange, 12).Set(Bend, -64).Do(End));
    // Key 70 less 5 is 65, five above middle C. The bend of -64 is half of the range of 12, so it
    // takes 6 away.
    EXPECT_NEAR(Semitones(playing.Ticks(3).square), 5, 0.01);
    EXPECT_NEAR(Semitones(playing.Ticks(2).square), 5 - 6, 0.01);

    // 768 is an octave, so 384 divides by the square root of 2: 5656.85, rounded down. Results are
    // kept between 0x10 and 0xFFFF, which the 10 from 20 and the 80000 from 40000 would leave.
    const std::array<int, 3> timers[] = {{8000, 768, 4000},     {8000, -768, 16000}, {8000, 384, 5656},
                                         {40000, -768, 0xFFFF}, {20, 768, 0x10},     {1, -99999, 0xFFFF},
                                         {0xFFFF, 99999, 0x10}};
    for (const auto& [timer, pitch, adjusted] : timers)
        EXPECT_EQ(Channel::AdjustTimer(timer, pitch), adjusted) << timer << ", " << pitch;
}

TEST(Channel, PortamentoGlidesInItsOwnTimeOrThatOfTheNote) {
    // An octave at time 16 takes 768 x 16 x 16 / 2048 ticks; 30 steps are 60 ticks.
    for (const auto& [time, ticks] : {std::pair(16, 96), {0, 60}}) {
        // With time 16 the glide outlasts the note's 60 ticks. Release 0 fades so slowly that the
        // channel is still there to be measured.
        Playing playing(
            Sequence().Set(PortamentoKey, 48).Set(PortamentoTime, time).Set(Release, 0).Note(60, 30).Do(End));
        EXPECT_NEAR(Semitones(playing.Ticks(3).square), -12, 0.01);
        EXPECT_NEAR(Semitones(playing.Ticks(ticks / 2).square), -6, 0.01);
        EXPECT_NEAR(Semitones(playing.Ticks(ticks / 2).square), 0, 0.01);
        EXPECT_NEAR(Semitones(playing.Ticks(10).square), 0, 0.01);
    }
}

TEST(Channel, ModulationSwingsAfterItsDelay) {
    // Depth 64 x range 2 is a semitone, 6 dB or half the stereo field; speed 16 is a period of 32 ticks.
    const struct {
        std::function<double(const Channel&)> measure;
        double rest, swing, tolerance;
    } types[] = {{Semitones, 0, 1, 0.03},
                 {Decibels, -11.9, 6, 0.3},
                 {[](const Channel& channel) { return channel.control.panning; }, 64, 64, 1.6}};
    for (int type = 0; type < 3; ++type) {
        Playing playing(
            Sequence().Set(ModType, type).Set(ModDepth, 64).Set(ModRange, 2).Set(ModDelay, 5).Note(60, 0, 64).Do(End));
        playing.Ticks(2);
        const auto& [measure, rest, swing, tolerance] = types[type];
        // Up to tick 0 the modulation is at rest. A quarter of the period later, at tick 8, the
        // sine is 1 and the swing is full.
        for (int tick = -5; tick < 70; ++tick)
            EXPECT_NEAR(measure(playing.Ticks(1).square), rest + swing * std::sin(2 * pi * std::max(tick, 0) / 32),
                        tolerance)
                << type << ", " << tick;
    }
}

TEST(Channel, TiedNotesShareOneChannelAndOneEnvelope) {
    Playing playing(Sequence().Set(Tie, true).Note(60, 20).Note(67, 20, 64).Set(Tie, false).Do(End),
                    {.type = 2, .attack = 110, .release = 50});
    // The first note's 20 steps are 40 ticks, so the next tick brings the second note. An attack
    // of 110 takes time, so a restarted envelope would show up as Attack instead of Sustain.
    EXPECT_EQ(playing.Ticks(2 + 40).square.state, ChannelState::Sustain);
    EXPECT_EQ(playing.Ticks(1).square.state, ChannelState::Sustain);
    EXPECT_NEAR(Semitones(playing.square), 7, 0.01);
    // Without the tie, the second note could have sounded on a channel of its own beside the
    // first.
    EXPECT_EQ(playing.player.channels[9].state, ChannelState::None);
    EXPECT_EQ(playing.Ticks(40).square.state, ChannelState::Release);
}

TEST(Channel, ANoteReleasedBeforeItsFirstTickReadsNoWave) {
    // The wave's note takes over a sounding square channel, and a bend sets it moving.
    Sequence sequence;
    // Setting Tie releases the note even when the value is false, and here it comes with no rest
    // after the note, so no tick falls between.
    sequence.Note(60, 0).Rest(2).Set(Program, 1).Note(60, 0).Set(Tie, false).Set(Bend, 1).Do(End);
    for (const Interpolation interpolation : allInterpolations) {
        // The mask leaves channel 8 alone, so the wave's note has to take it from the square tone.
        Playing playing({.sequences = {sequence},
                         .instruments = {squareRegion, Region{.release = 0}},
                         .waves = {Pcm16(Sine(16, 1), 0)},
                         .channelMask = 1 << 8});
        EXPECT_EQ(Peak(Left(playing.Render(4000, interpolation), 2000)), 0);
    }
}

} // namespace
} // namespace kazo::ncsf
