/*
 * Turns the mixer's frames into guest memory writes: record() repeats or drops inputs to suit the
 * unit's clock, push() delays them in a ring, and store() writes them and wraps at the end.
 */
#include "in_tobrel/core/sound/spu_capture.h"

#include "in_tobrel/core/mmu.h"

namespace kazo::nds {
namespace {

constexpr u8 controlMask = 0x0F;
constexpr u8 controlFormat8 = 0x08;
constexpr u8 controlStart = 0x80;

} // namespace

u8 SpuCapture::readControl() const {
    return control | (isRunning ? controlStart : 0);
}

void SpuCapture::writeControl(u8 value) {
    control = value & controlMask;
    isRunning = (value & controlStart) != 0;
    if (!isRunning)
        return;
    address = destination;
    // A length of 0 counts as one word, so the end lies beyond the start.
    endAddress = destination + 4 * std::max<u32>(length, 1);
    position = 0;
    writeIndex = count = 0;
}

void SpuCapture::record(s16 input, double step) {
    // With a step of 1.5, the first input is pushed once and the second twice.
    position += step;
    const auto steps = static_cast<s32>(position);
    position -= steps;
    for (s32 i = 0; i < steps; ++i)
        push(input);
}

void SpuCapture::push(s16 input) {
    queue[writeIndex] = input;
    writeIndex = (writeIndex + 1) % queue.size();
    // From the 17th push on, the slot after the newest holds the sample of 15 pushes before.
    if (count < queue.size())
        ++count;
    else
        store(queue[writeIndex]);
}

void SpuCapture::store(s16 value) {
    if (control & controlFormat8) {
        mmu_fastWrite<ARM7, u8>(address, static_cast<u8>(value >> 8));
        address += 1;
    } else {
        mmu_fastWrite<ARM7, u16>(address, static_cast<u16>(value));
        address += 2;
    }
    if (address >= endAddress)
        address = destination;
}

} // namespace kazo::nds
