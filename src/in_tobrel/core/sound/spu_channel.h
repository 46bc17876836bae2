// One of the sound unit's sixteen channels: its four registers, and its way through a sample, a square wave or noise.
// The hold bit is stored but has no effect. What runs once a frame is inline, for the mixer.
#pragma once

#include "common/bits.h"
#include "common/ds_sound_tables.h"
#include "in_tobrel/core/register_write.h"
#include "in_tobrel/core/sound/sample_cache.h"

namespace kazo::nds {

struct Stereo {
    s32 left = 0;
    s32 right = 0;
};

// Volume and pan count in 128ths, but their highest value, 127, is a whole.
constexpr u32 fullLevel = 127;

constexpr s32 scaleByLevel(s32 sample, u32 level) {
    return level == fullLevel ? sample : sample * static_cast<s32>(level) >> 7;
}

// Sample and capture addresses are aligned, and have 27 bits.
constexpr u32 spuAddressMask = 0x07FFFFFC;

// Row d is high for the last d + 1 of its 8 steps, but row 7 never is.
inline constexpr auto spuDutyTable = [] {
    std::array<std::array<s16, 8>, 8> table{};
    for (unsigned duty = 0; duty < table.size(); ++duty) {
        for (unsigned phase = 0; phase < table[duty].size(); ++phase)
            table[duty][phase] = duty != 7 && phase + duty >= 7 ? 32767 : -32767;
    }
    return table;
}();

class SpuChannel {
public:
    enum class Register : u32 { Control = 0x0, Source = 0x4, TimerAndLoop = 0x8, Length = 0xC };

    SpuChannel() = default;
    explicit SpuChannel(unsigned index) : number(index) {}

    u32 read(Register which) const;
    void write(Register which, RegisterWrite written, bool masterEnable);
    // Starts or stops the channel, so that it runs if its start bit and the master enable are both set.
    void keyOnOff(bool masterEnable);

    bool running() const { return status == Status::Running; }
    // In samples for each frame of output.
    double speed() const { return step; }

    // The sample at the present position, before volume.
    template <Interpolation kind>
    s32 generate() {
        if (position < 0)
            return 0;
        if (format != SampleFormat::Psg)
            return sample->sampleAt<kind>(position);
        if (number >= firstNoiseChannel)
            return noise();
        return number >= firstSquareChannel ? spuDutyTable[duty][static_cast<s32>(position) & 7] : 0;
    }

    s32 divide(s32 value) const { return value >> volumeShift; }

    Stereo amplify(s32 value) const {
        const s32 level = divide(scaleByLevel(value, volume));
        return {scaleByLevel(level, fullLevel - pan), scaleByLevel(level, pan)};
    }

    template <Interpolation kind>
    void advance() {
        if (stalled)
            return;
        position += step;
        if (position > limit)
            passLimit();
        // The table of weights is too large to stay in the nearest cache.
        if (kind == interpolationCosine && position >= 0)
            CosineInterpolator::prefetch(position);
    }

private:
    enum class Status : u8 { Stopped, Running };

    static constexpr unsigned firstSquareChannel = 8;
    static constexpr unsigned firstNoiseChannel = 14;

    void writeControl(u32 value);
    void updateStep();
    void start();
    void followRegisters();
    void passLimit();
    s32 noise();

    unsigned number = 0;
    Status status = Status::Stopped;

    u32 control = 0; // As written, and in the fields below.
    u8 volume = 0;
    u8 volumeShift = 0; // In bits.
    u8 pan = 0;
    u8 duty = 0;
    SampleFormat format = SampleFormat::Pcm8;
    bool repeat = false;
    bool keyOn = false; // It stays set when the channel reaches its end.

    u32 sourceAddress = 0;
    u16 timer = 0;
    u16 loopStart = 0; // In words, as are the next two.
    u32 length = 0;
    u32 totalWords = 0;  // Fixed at key-on.
    u32 endPosition = 0; // The same in samples.

    double position = 0; // In samples. It begins below 0, as the hardware takes a moment to start.
    double step = 0;
    double limit = 0; // Beyond it, the position needs attention.
    bool stalled = false;
    SampleCacheEntry* sample = nullptr;

    u32 noisePosition = 0; // How far the generator has been stepped.
    u16 lfsr = 0;
    s16 noiseOutput = 0;
};

} // namespace kazo::nds
