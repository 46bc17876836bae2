// The sound unit's registers: sixteen blocks of a channel's four, then those of the whole unit.

#include "in_tobrel/core/sound/spu.h"
#include "in_tobrel/core/sound/spu_core.h"

namespace kazo::nds {
namespace {

// Offsets are cut down to their word before they are compared with these, so a byte or halfword
// access finds the same entry.
enum UnitRegister : u32 {
    SOUNDCNT = 0x500,
    SOUNDBIAS = 0x504,
    SNDCAPCNT = 0x508, // A byte for each unit.
    SNDCAP0DAD = 0x510,
    SNDCAP0LEN = 0x514,
    SNDCAP1DAD = 0x518,
    SNDCAP1LEN = 0x51C,
};

// Bits 7 and 14 are dropped.
constexpr u32 soundControlMask = 0xBF7F;
constexpr u32 soundBiasMask = 0x03FF;

// Valid below SOUNDCNT. Offset 0x438, for example, is channel 3 and its register 0x8, the timer
// and loop start.
SpuChannel& channelAt(u32 offset) {
    return spuCore.channels[bits<7, 4>(offset)];
}

SpuChannel::Register channelRegisterAt(u32 offset) {
    return static_cast<SpuChannel::Register>(bits<3, 0>(offset));
}

// The comparison yields the index, 0 or 1, and holds just for the four address and length
// registers.
SpuCapture& captureAt(u32 offset) {
    return spuCore.capture[offset >= SNDCAP1DAD];
}

u32 readWord(u32 offset) {
    switch (offset) {
    case SOUNDCNT: return spuCore.master.control;
    case SOUNDBIAS: return spuCore.master.bias;
    case SNDCAPCNT: return spuCore.capture[1].readControl() << 8 | spuCore.capture[0].readControl();
    case SNDCAP0DAD:
    case SNDCAP1DAD: return captureAt(offset).destination;
    case SNDCAP0LEN:
    case SNDCAP1LEN: return captureAt(offset).length;
    // Offsets from SOUNDCNT up that have no case read as 0.
    default: return offset < SOUNDCNT ? channelAt(offset).read(channelRegisterAt(offset)) : 0;
    }
}

void writeSoundControl(RegisterWrite written) {
    SpuMaster& master = spuCore.master;
    master.control = written.over(master.control) & soundControlMask;
    // An enable bit that is written as a byte reaches a channel only with the next write of its start bit.
    if (written.touchesByte(0) && written.touchesByte(1)) {
        // Channels that already run are not restarted. One that is stopped with its start bit
        // still set begins anew, even if it had played to its end.
        for (SpuChannel& channel : spuCore.channels)
            channel.keyOnOff(master.enable());
    }
}

void writeCaptureControls(RegisterWrite written) {
    for (unsigned unit = 0; unit < spuCore.capture.size(); ++unit) {
        // Writing a set start bit restarts a unit, so a byte write for one unit must leave the
        // other alone.
        if (written.touchesByte(unit))
            spuCore.capture[unit].writeControl(registerPart<u8>(written.over(0), unit));
    }
}

void writeWord(u32 offset, RegisterWrite written) {
    switch (offset) {
    case SOUNDCNT: writeSoundControl(written); break;
    // Merging with the stored word keeps the bytes that a narrow write does not touch.
    case SOUNDBIAS: spuCore.master.bias = written.over(readWord(offset)) & soundBiasMask; break;
    case SNDCAPCNT: writeCaptureControls(written); break;
    case SNDCAP0DAD:
    case SNDCAP1DAD: captureAt(offset).destination = written.over(readWord(offset)) & spuAddressMask; break;
    case SNDCAP0LEN:
    case SNDCAP1LEN: captureAt(offset).length = static_cast<u16>(written.over(readWord(offset))); break;
    default:
        if (offset < SOUNDCNT)
            channelAt(offset).write(channelRegisterAt(offset), written, spuCore.master.enable());
    }
}

} // namespace

template <typename T>
T spu_read(u32 offset) {
    // The whole word is put together first and the part that was asked for is then cut out, so all
    // widths share one path.
    return registerPart<T>(readWord(offset & ~3u), offset);
}

template <typename T>
void spu_write(u32 offset, T value) {
    // The word selects the register, while the full offset tells RegisterWrite which of its bytes
    // are written.
    writeWord(offset & ~3u, RegisterWrite(offset, value));
}

// The templates are defined in a source file, so other files can link to these widths alone.
template u8 spu_read(u32);
template u16 spu_read(u32);
template u32 spu_read(u32);
template void spu_write(u32, u8);
template void spu_write(u32, u16);
template void spu_write(u32, u32);

} // namespace kazo::nds
