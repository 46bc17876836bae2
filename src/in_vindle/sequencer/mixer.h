// Plays a loaded sequence: runs the sequencer by the output's clock, and adds up its channels.
#pragma once

#include "in_vindle/sdat/sdat.h"
#include "in_vindle/sequencer/player.h"
#include "in_vindle/sequencer/units.h"

namespace kazo::ncsf {

class Mixer {
public:
    // `sdat` must outlive the mixer.
    Mixer(const SDAT& sdat, u32 sampleRate);

    // Fills `samples` with the next stereo frames, which are not clamped to 16 bits. Bit i of `mutes` leaves channel i
    // out of them; it plays on unheard.
    void Render(std::span<s32> samples, Interpolation interpolation, u32 mutes);

    Player sequencePlayer;

private:
    bool IsTickDue() const { return elapsedSeconds > nextTickSeconds; }

    // A tick is no whole number of frames. Counting in seconds gives the same tempo at every rate.
    const double secondsPerFrame;
    double elapsedSeconds = 0;
    double nextTickSeconds = secondsPerTick;
};

} // namespace kazo::ncsf
