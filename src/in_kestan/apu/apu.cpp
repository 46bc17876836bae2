/*
 * Keeps the sound unit level with the main processor and passes its output to the player. Port
 * accesses and line ends call apu_catchUp, which converts elapsed master cycles to SPC700 cycles;
 * the sound collects in apu_ring, from which apu_drainSamples takes it. How full the ring is helps
 * to decide apu_inStep, by which apu_checkSync answers whether to go on.
 */
#include "in_kestan/apu/apu.h"

#include "in_kestan/apu/hermite_ring.h"
#include "in_kestan/apu/sdsp.h"
#include "in_kestan/apu/spc700.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/snes_settings.h"

#include <algorithm>

namespace kazo::snes {

bool apu_inStep = true;
bool apu_outputOpen = false;
s32 apu_tempoDivisor = 256;
u32 apu_clockMul = 15664;
u32 apu_clockDiv = 328125;
s32 apu_clockBase = 0;
u32 apu_clockCarry = 0;
u8 apu_inPorts[4] = {};
std::unique_ptr<HermiteRing> apu_ring;

namespace {

// A PAL frame makes some 641 pairs and a long DMA holds the main processor for longer still, so the ring takes half a
// second whatever the buffer asked for.
constexpr u32 minimumRingValues = 16384 * 2;
constexpr u32 defaultDspRate = 31950;
// The ring counts as nearly full with fewer free values than this.
constexpr s32 syncHeadroom = 1070;

void updateStep() {
    if (snesSettings.dspRate == 0)
        snesSettings.dspRate = defaultDspRate;
    if (!apu_ring)
        return;
    // Input frames per output frame: 31950 Hz played at 44100 with a divisor of 256 gives about
    // 0.72. A smaller divisor raises the step, in line with the extra cycles that apu_setTempo
    // grants.
    const u32 divisor = static_cast<u32>(apu_tempoDivisor) * snesSettings.outputRate;
    apu_ring->step = static_cast<float>(snesSettings.dspRate * 256.0 / divisor);
}

void updateInStep() {
    apu_inStep = !(apu_ring && apu_ring->capacity - apu_ring->fill < syncHeadroom && snesSettings.syncAudio &&
                   !snesSettings.mute);
}

} // namespace

bool apu_openOutput(u32 bufferMs) {
    u32 capacity = bufferMs * snesSettings.outputRate * 2 / 1000;
    capacity = std::max(capacity, minimumRingValues) & ~1u;
    apu_ring = std::make_unique<HermiteRing>(static_cast<s32>(capacity));
    apu_ring->clear();
    sdsp.attachOutput(apu_ring.get());
    updateStep();
    apu_outputOpen = true;
    return true;
}

void apu_closeOutput() {
    // Detached before the ring is freed, or the S-DSP would keep a dangling pointer.
    if (apu_ring && sdsp.output == apu_ring.get())
        sdsp.attachOutput(nullptr);
    apu_ring.reset();
}

void apu_catchUp() {
    const s32 now = snesCpu.cycles;
    // With 15664 / 328125, 1000 master cycles give 47 and carry 242125 into the next call. The
    // product must fit 32 bits, which at the PAL multiplier allows about 125,000 cycles between
    // calls.
    const u32 scaled = static_cast<u32>(now - apu_clockBase) * apu_clockMul + apu_clockCarry;
    spc700.owe(static_cast<s32>(scaled / apu_clockDiv));
    spc700.run();
    apu_clockCarry = scaled % apu_clockDiv;
    apu_clockBase = now;
}

u8 apu_portRead(u32 port) {
    apu_catchUp();
    return spc700.readPort(port);
}

void apu_portWrite(u32 port, u8 value) {
    // The SPC700 must first run up to now with the old value, or it would see the new one too
    // early.
    apu_catchUp();
    apu_inPorts[port & 3] = value;
}

void apu_rebaseClock(s32 cycles) {
    apu_clockBase = cycles;
}

void apu_lineDone() {
    apu_catchUp();
    sdsp.catchUpWholeSamples();
    if (!(apu_ring && apu_ring->fill < 48 && apu_inStep))
        updateInStep();
}

void apu_setTempo(s32 ticks) {
    apu_tempoDivisor = 256 - ticks;
    const bool pal = snesSettings.pal;
    apu_clockMul = pal ? 34176 : 15664;
    const s32 base = pal ? 709379 : 328125;
    apu_clockDiv = static_cast<u32>(base * apu_tempoDivisor / 256);
    updateStep();
}

bool apu_checkSync() {
    if (!snesSettings.syncAudio || apu_inStep)
        return true;
    updateInStep();
    return apu_inStep;
}

s32 apu_availableSamples() {
    return apu_ring ? apu_ring->available() : 0;
}

bool apu_drainSamples(s16* dest, s32 count) {
    if (snesSettings.mute || !apu_ring) {
        std::fill_n(dest, count, s16{0});
        if (apu_ring)
            apu_ring->clear();
        updateInStep();
        return true;
    }
    // Too few values leave the ring as it is, so they count towards the next call.
    if (apu_ring->available() < count) {
        std::fill_n(dest, count, s16{0});
        return false;
    }
    apu_ring->read(dest, count);
    updateInStep();
    return true;
}

void apu_reset() {
    apu_clockBase = 0;
    apu_clockCarry = 0;
    std::fill_n(apu_inPorts, 4, u8{0});
    spc700.reset();
    sdsp.power(spc700.ram.get());
    if (apu_ring)
        apu_ring->clear();
}

void apu_setVoiceSwitch(u32 mask) {
    // Both bytes get the same eight bits, one for each side: 0x05 becomes 0x0505.
    sdsp.setVoiceSwitch((mask & 0xFF) * 0x101);
}

void apu_muteOutput(bool mute) {
    snesSettings.mute = apu_outputOpen ? mute : true;
}

} // namespace kazo::snes
