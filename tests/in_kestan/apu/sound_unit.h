// The sound unit on its own, driven the way the main loop drives it: the master clock advances a line at a time, and
// the player reads the resampled sound. Also a small assembler for the SPC700 programs of the tests.
#pragma once

#include "common/bytes.h"
#include "in_kestan/apu/apu.h"
#include "in_kestan/apu/hermite_ring.h"
#include "in_kestan/apu/sdsp.h"
#include "in_kestan/apu/spc700.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/snes_settings.h"

#include <functional>
#include <vector>

namespace kazo::snes {

inline constexpr s32 masterCyclesPerLine = 1364;

// SPC700 code, by instruction.
class Spc700Code {
public:
    Spc700Code& movImmediate(u8 address, u8 value) { return emit({0x8F, value, address}); }
    Spc700Code& dsp(u8 reg, u8 value) { return movImmediate(0xF2, reg).movImmediate(0xF3, value); }
    // Loops until the main processor writes something other than 0 to port 0.
    Spc700Code& waitForPort0() { return emit({0xE4, 0xF4, 0xF0, 0xFC}); }
    Spc700Code& movAImmediate(u8 value) { return emit({0xE8, value}); }
    Spc700Code& movDpA(u8 address) { return emit({0xC4, address}); }
    Spc700Code& loopForever() { return emit({0x2F, 0xFE}); }
    Spc700Code& emit(std::initializer_list<u8> bytes) {
        code.insert(code.end(), bytes);
        return *this;
    }

    Bytes code;
};

class SoundUnit {
public:
    explicit SoundUnit(u32 outputRate, u32 interpolation = 0, bool separateEcho = false) {
        snesSettings = {};
        snesSettings.outputRate = outputRate;
        snesSettings.interpolation = interpolation;
        snesSettings.separateEchoBuffer = separateEcho;
        snesCpu = {};
        apu_closeOutput();
        apu_openOutput(10);
        apu_setTempo(0);
        apu_reset();
        apu_muteOutput(false);
    }
    ~SoundUnit() { apu_closeOutput(); }

    // Leaves the boot ROM for the code after 10 ms, by when the voices that the power-on registers key on have been
    // released.
    void start(const Bytes& code, u16 address = 0x0200) {
        runLines(160);
        std::copy(code.begin(), code.end(), &spc700.ram[address]);
        spc700.pc = address;
    }

    void runLines(u32 lines) {
        for (u32 line = 0; line < lines; ++line) {
            snesCpu.cycles += masterCyclesPerLine;
            apu_lineDone();
            snesCpu.cycles -= masterCyclesPerLine;
            apu_rebaseClock(snesCpu.cycles);
        }
    }

    // As the player does: whatever frames the resampler has, after running the lines of `frames` at the output rate.
    std::vector<s16> render(u32 frames) {
        std::vector<s16> sound;
        std::vector<s16> block;
        while (sound.size() < frames * 2u) {
            runLines(262);
            const s32 available = apu_availableSamples();
            block.resize(static_cast<std::size_t>(std::max(available, 0)));
            if (!block.empty())
                apu_drainSamples(block.data(), available);
            sound.insert(sound.end(), block.begin(), block.end());
        }
        sound.resize(frames * 2u);
        return sound;
    }

    // Drops what the ring holds.
    void discard() {
        std::vector<s16> rest(static_cast<std::size_t>(std::max(apu_availableSamples(), 0)));
        if (!rest.empty())
            apu_drainSamples(rest.data(), static_cast<s32>(rest.size()));
    }

    // About a millisecond's lines for each `ms`.
    void wait(u32 ms) { runLines(ms * 15734 / 1000); }
};

} // namespace kazo::snes
