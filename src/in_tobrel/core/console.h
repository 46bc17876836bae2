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

    // Has the next `count` video frames run ahead of time: a frame in which the machine sleeps or has stopped gives no
    // sound then, where it otherwise gives silence. They run only as Render needs them, so that a guest that is slow
    // to run keeps no caller waiting long; the sound is the same as if they had run at once.
    void RunFramesAhead(u32 count) { framesAhead = count; }

    // Fills `output` with frames of two s16, running the machine as far as that needs. One that has stopped or sleeps
    // gives what it had made, and then silence.
    void Render(std::span<u8> output);

private:
    void Refill();

    u32 framesAhead = 0;
};

} // namespace kazo::nds
