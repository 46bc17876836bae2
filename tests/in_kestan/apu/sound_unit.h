// The sound unit on its own, driven the way the main loop drives it: the master clock advances a line at a time, and
// the player reads the resampled sound.
#pragma once

#include "fixtures/snsf/spc_code.h"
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
    void start(const fixtures::SpcCode& program) {
        runLines(160);
        std::copy(program.Code().begin(), program.Code().end(), &spc700.ram[program.Origin()]);
        spc700.pc = program.Origin();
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
