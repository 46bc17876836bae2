// The stand-in host's output module, visualisation and DSP. They make no sound, but record what they are given.
// The plug-in's interface has no context pointers, so there is one of each in the process.
#pragma once

#include "common/types.h"
#include "in_kazo_framework/host/winamp.h"

#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace kazo::host {

struct OutputState {
    static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

    // How it behaves.
    std::size_t frameLimit = unlimited; // It is full once it holds this many frames. A flush empties it.
    bool refusesOpen = false;
    bool draining = false;  // What IsPlaying answers.
    bool dspActive = false; // The DSP repeats every frame.

    // What it has seen.
    bool open = false;
    int sampleRate = 0;
    std::vector<s16> samples; // Since the last open or flush.
    int flushCount = 0;
    int flushedToMs = 0;
    int visualisedAtMs = 0;
    std::vector<std::string> calls; // Those that are not repeated for every block, as "Name(argument, ...)".

    std::size_t Frames() const { return samples.size() / 2; }
};

// Keeps the decode thread out for as long as it lives: `Output()->Frames()`.
class Output {
public:
    Output();

    OutputState* operator->() const;
    OutputState& operator*() const { return *operator->(); }

    // Fills in the hooks and the output module.
    static void Connect(In_Module& module);

private:
    std::lock_guard<std::mutex> lock;
};

} // namespace kazo::host
