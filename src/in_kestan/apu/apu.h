// The seam between the main processor and the sound unit. The SPC700 and the S-DSP run on their own clock, which is
// kept in step with the main processor's master cycles by a fixed ratio whose remainder is carried, so no cycle is
// lost over time. The four ports between the processors pass through here, and so does the sound: the S-DSP writes its
// 32 kHz pairs straight into the ring, which a Hermite resampler reads at the player's rate.
#pragma once

#include "common/types.h"

#include <memory>

namespace kazo::snes {

class HermiteRing;

// Cleared while the ring is nearly full and the player asked for the sound to set the pace.
extern bool apu_inStep;
// apu_muteOutput keeps the sound muted until a ring has been opened.
extern bool apu_outputOpen;
// 256 less the tempo speed-up in ticks.
extern s32 apu_tempoDivisor;
// Sound-unit cycles per master cycle, as a fraction; the denominator is already scaled by the tempo.
extern u32 apu_clockMul;
extern u32 apu_clockDiv;
// The master cycle, in the current line's count, up to which the sound unit has run, and the remainder of the last
// conversion.
extern s32 apu_clockBase;
extern u32 apu_clockCarry;
// What the main processor last wrote to the four ports; the SPC700 reads them at 0xF4-0xF7.
extern u8 apu_inPorts[4];
extern std::unique_ptr<HermiteRing> apu_ring;

// A fresh ring that holds `bufferMs` of output (and never less than 16,384 pairs), with the resampling step for the
// output rate. Always true.
bool apu_openOutput(u32 bufferMs);
void apu_closeOutput();

// Runs the SPC700 up to the main processor's current master cycle.
void apu_catchUp();
u8 apu_portRead(u32 port);
void apu_portWrite(u32 port, u8 value);
// The main loop has moved its count back by a line; `cycles` is the new count.
void apu_rebaseClock(s32 cycles);
// The end of a line: the SPC700 catches up, and the S-DSP runs the whole samples it owes once they make a batch.
void apu_lineDone();
// `ticks` of speed-up out of 256; the ROM loader passes 0, or 3 for one title.
void apu_setTempo(s32 ticks);
// Whether the next frame may run; the player ignores the answer.
bool apu_checkSync();
// The number of 16-bit values (two a frame) that the resampler can deliver now.
s32 apu_availableSamples();
// `count` values into `dest`, or silence and false when fewer are there.
bool apu_drainSamples(s16* dest, s32 count);
void apu_reset();
// Bit v of `mask` lets voice v be heard on both sides.
void apu_setVoiceSwitch(u32 mask);
void apu_muteOutput(bool mute);

} // namespace kazo::snes
