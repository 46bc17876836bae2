// The sound unit's side of the seam, as a recorder: what the bus and the DMA unit send to the ports, and when, and
// how long the lines were that ended. The real unit would answer through the SPC700, which the tests of the bus have
// no use for. The definitions are weak, so that the program takes the real ones wherever something links them in.

#include "console.h"
#include "in_kestan/apu/apu.h"

namespace kazo::snes {

[[gnu::weak]] void apu_lineDone() {
    testing::lineEndTime += snesTimings.lineLength;
}

[[gnu::weak]] void apu_rebaseClock(s32) {}

[[gnu::weak]] void apu_reset() {
    testing::lineEndTime = 0;
}

[[gnu::weak]] void apu_setTempo(s32) {}

// Answers with the port and the number of the read.
[[gnu::weak]] u8 apu_portRead(u32 port) {
    testing::portReads.push_back(port);
    return static_cast<u8>(port | testing::portReads.size() << 4);
}

[[gnu::weak]] void apu_portWrite(u32 port, u8 value) {
    testing::portWrites.push_back({snesCpu.scanline, port, value});
}

namespace testing {

std::vector<PortWrite> portWrites;
std::vector<u32> portReads;
s64 lineEndTime = 0;

} // namespace testing

} // namespace kazo::snes
