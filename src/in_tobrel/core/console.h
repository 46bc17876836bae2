// The DS from outside: a cartridge goes in and sound comes out. The machine's state is process-wide, so there must be
// no second Console while one exists.
#pragma once

#include "common/types.h"

#include <span>

namespace kazo::nds {

class Console {
public:
    // Boots the cartridge, which must not be empty and must outlive the object. Throws std::runtime_error if the
    // machine cannot start.
    Console(std::span<const u8> cartridge, bool useJit);
    ~Console();

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Runs a video frame ahead of time. Its sound waits for Render.
    void RunFrame();

    // Fills `output` with frames of two s16, running the machine as far as that needs. One that has stopped or sleeps
    // gives what it had made, and then silence.
    void Render(std::span<u8> output);

private:
    void Refill();
};

} // namespace kazo::nds
