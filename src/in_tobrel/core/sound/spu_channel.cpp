/*
 * Keeps a channel's registers and moves it between stopped and running. A register write is merged
 * with the stored value and may reach keyOnOff(), which starts the channel; start() fixes the end,
 * and followRegisters() derives the rest from the registers, again after later writes. From then
 * on the mixer drives the channel frame by frame through the header's generate() and advance(),
 * and the latter calls passLimit() once the position lies beyond the limit.
 */
#include "in_tobrel/core/sound/spu_channel.h"

#include "in_tobrel/core/sound/sound_output.h"

#include <cmath>

namespace kazo::nds {
namespace {

constexpr double busClock = 33513982.0; // A channel's timer counts at half of it.

// Bits 7, 10 to 14 and 23 are dropped, and so read back as 0.
constexpr u32 controlMask = 0xFF7F837F;
constexpr u32 controlBusy = 1u << 31;
constexpr u32 repeatLoop = 1;
constexpr u32 lengthMask = 0x003FFFFF;

constexpr u32 shortestAdpcmWords = 4;
constexpr u32 lastAdpcmHeaderPosition = 7;

// A square wave or noise has no end. Its position is set back by this many steps, a whole number of periods, in good
// time before it could overflow.
constexpr double psgSpan = 1 << 24;

constexpr u16 noiseSeed = 0x7FFF;
constexpr u16 noiseTaps = 0x6000;
constexpr u32 noisePeriod = 0x7FFF;

} // namespace

u32 SpuChannel::read(Register which) const {
    switch (which) {
    // The top bit tells whether the channel runs, not what was written: it reads 0 once a sample
    // has ended, though keyOn is still set.
    case Register::Control: return (control & ~controlBusy) | (running() ? controlBusy : 0);
    case Register::TimerAndLoop: return u32{loopStart} << 16 | timer;
    default: return 0;
    }
}

void SpuChannel::write(Register which, RegisterWrite written, bool masterEnable) {
    switch (which) {
    case Register::Control:
        // The register must be decoded first, because keyOnOff() and start() use the new keyOn,
        // format and repeat.
        writeControl(written.over(control));
        if (written.touchesByte(3))
            keyOnOff(masterEnable);
        break;
    case Register::Source: sourceAddress = written.over(sourceAddress) & spuAddressMask; break;
    case Register::TimerAndLoop: {
        const u32 value = written.over(read(which));
        timer = static_cast<u16>(value);
        loopStart = static_cast<u16>(value >> 16);
        if (written.touchesByte(0) || written.touchesByte(1))
            updateStep();
        break;
    }
    case Register::Length: length = written.over(length) & lengthMask; break;
    }
    if (running())
        followRegisters();
}

void SpuChannel::writeControl(u32 value) {
    control = value & controlMask;
    volume = static_cast<u8>(bits<6, 0>(value));
    volumeShift = static_cast<u8>(volumeShiftBits(bits<9, 8>(value)));
    pan = static_cast<u8>(bits<22, 16>(value));
    duty = static_cast<u8>(bits<26, 24>(value));
    repeat = bits<28, 27>(value) == repeatLoop;
    format = static_cast<SampleFormat>(bits<30, 29>(value));
    keyOn = bit<31>(value);
}

void SpuChannel::updateStep() {
    // The timer counts up from its value to 0x10000, so the divisor is at least 1. A timer of
    // 0xFE00 gives 512 counts for a sample, which is a step of about 1.0.
    step = busClock / (spu_nativeRate * 2.0) / (0x10000 - timer);
}

void SpuChannel::keyOnOff(bool masterEnable) {
    if (!keyOn || !masterEnable)
        status = Status::Stopped;
    else if (!running())
        start();
}

void SpuChannel::start() {
    totalWords = loopStart + length;
    endPosition = wordsToSamples(totalWords, format);
    // If the timer was never written, the step is still 0 here.
    updateStep();
    if (format == SampleFormat::Psg) {
        position = -1;
        lfsr = noiseSeed;
    } else {
        position = -3;
    }
    if (format == SampleFormat::Adpcm)
        noisePosition = lastAdpcmHeaderPosition;
    // An empty sample does not start, but a square wave or noise needs no length.
    status = format == SampleFormat::Psg || endPosition != 0 ? Status::Running : Status::Stopped;

    // This must come before the rewind, since it is what sets the sample pointer.
    followRegisters();
    sample->rewind();
}

// Everything but the end may be changed while the channel runs.
void SpuChannel::followRegisters() {
    const u32 loopPosition = wordsToSamples(loopStart, format);
    // A loop start at or past the end turns looping off, which also keeps passLimit() from
    // dividing by a loop length of 0.
    sample = &sampleCache_get(number, {.address = sourceAddress,
                                       .loopStart = loopPosition,
                                       .end = endPosition,
                                       .format = format,
                                       .loops = repeat && loopPosition < endPosition});
    limit = format == SampleFormat::Psg ? psgSpan : endPosition;
    // Such a channel counts as running but does not advance, so it stays at its starting position
    // below 0 and is silent.
    stalled = format == SampleFormat::Adpcm && totalWords < shortestAdpcmWords;
}

void SpuChannel::passLimit() {
    const SampleKey& key = sample->sample();
    if (format == SampleFormat::Psg) {
        // The generator must catch up before the position is set back, or the steps up to here
        // would be lost.
        noise();
        position -= psgSpan;
        noisePosition = static_cast<u32>(position);
    } else if (key.loops) {
        // With a loop from 100 to 300, position 301.5 becomes 101.5. An overshoot of exactly a
        // whole number of loops goes to the end itself, not to the loop start.
        const double intoLoop = std::fmod(position - key.end, key.end - key.loopStart);
        position = intoLoop > 0 ? key.loopStart + intoLoop : key.end;
        sample->loop();
        if (format == SampleFormat::Adpcm)
            noisePosition = lastAdpcmHeaderPosition;
    } else {
        status = Status::Stopped;
    }
}

s32 SpuChannel::noise() {
    // If the generator stands at 10 and the position is 13.6, it is stepped three times. If the
    // position is still within the same step, the last output is repeated.
    const auto now = static_cast<u32>(position);
    // After a long mute, whole periods need not be caught up with.
    for (u32 steps = now > noisePosition ? (now - noisePosition - 1) % noisePeriod + 1 : 0; steps > 0; --steps) {
        const bool carry = bit<0>(lfsr);
        lfsr = (lfsr >> 1) ^ (carry ? noiseTaps : 0);
        noiseOutput = carry ? -32767 : 32767;
    }
    noisePosition = now;
    return noiseOutput;
}

} // namespace kazo::nds
