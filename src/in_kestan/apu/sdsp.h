// The S-DSP: eight voices of BRR-compressed samples from the APU RAM, with pitch modulation, noise and ADSR or GAIN
// envelopes, and an echo unit with an 8-tap FIR filter whose delay line lives in RAM. It runs clock by clock: each
// SPC700 clock is one of the 32 phases of a sample, and each phase does a fixed part of the work of particular voices,
// of the echo unit and of the shared counters, so a register the SPC700 writes takes effect when the hardware's would.
//
// Beyond the hardware: a choice of interpolations, an echo buffer apart from the RAM, and a switch that takes voices
// out of the output (the player's mutes).
#pragma once

#include "common/types.h"
#include "in_kestan/snes_settings.h"

#include <array>
#include <atomic>

namespace kazo::snes {

class HermiteRing;

enum class EnvelopePhase : u8 { Release, Attack, Decay, Sustain };

struct SDspVoice {
    s32 decodedHistory[24]; // The last 12 samples, twice over, so 8 in a row never wrap.
    s32 historyIndex;       // 0, 4 or 8: where the next four go.
    s32 sampleCursor;       // 0x1000 a sample.
    s32 blockAddress;
    s32 blockCursor; // 1, 3, 5 or 7: the next pair of data bytes.
    s32 keyOnCountdown;
    EnvelopePhase envelopePhase;
    s32 voiceEnvelope; // 0 to 0x7FF.
    s32 envelopeRaw;   // Before the clamp and the rate.
    u8 latchEnvx;
};

// What the steps of the schedule hand on to each other: the latched registers, the values in flight between phases,
// the sums and the shared counters.
struct SDspSample {
    s32 sumMain[2] = {}, sumEchoOut[2] = {}, sumEchoIn[2] = {};
    s32 workDirEntry = 0, workPitch = 0, workSample = 0, workLooped = 0, workEchoAddress = 0;
    s32 latchBlockAddress = 0, latchAdsr = 0, latchBlockHeader = 0, latchDataByte = 0, latchSource = 0,
        latchEchoStart = 0, latchEchoWrite = 0;
    u8 latchPmon = 0, latchNon = 0, latchEon = 0, latchDir = 0, latchKoff = 0;
    u8 pendingEndx = 0, pendingEnvx = 0, pendingOutx = 0;
    u8 keyOnWritten = 0, keyOnActive = 0;
    bool oddSample = true;
    s32 noiseLfsr = 0x4000;
    s32 rateCounter = 0;
    s32 echoCursor = 0, echoSpan = 0;
    s32 echoHistoryIndex = 0;
};

class SDsp {
public:
    void bindRam(u8* apuRam);
    void reset();
    void loadRegisters(const u8 (&registers)[128]);
    void power(u8* apuRam);
    void advance(s32 clocks);
    // The clocks the SPC700 has spent since the S-DSP last ran.
    void catchUp() {
        if (pendingClocks > 0)
            advance(pendingClocks);
        pendingClocks = 0;
    }
    // The whole samples owed, once there are a batch of them; the rest stays owed. Only the SPC700's register accesses
    // see the S-DSP between two samples, and those catch up in full, so the output needs nothing finer, and samples
    // run much faster together than phase by phase.
    void catchUpWholeSamples() {
        constexpr s32 batch = 16 * 32;
        if (pendingClocks < batch)
            return;
        const s32 whole = pendingClocks - ((phase + pendingClocks) & 31);
        advance(whole);
        pendingClocks -= whole;
    }

    void attachOutput(HermiteRing* ring) { output = ring; }
    void setVoiceSwitch(u32 mask) { voiceSwitch.store(mask & 0xFFFF, std::memory_order_relaxed); }

    u8 readRegister(u32 address) const { return dspRegisters[address & 0x7F]; }
    void writeRegister(u32 address, u8 value);

    s32 pendingClocks = 0;
    std::atomic<u32> voiceSwitch = 0xFFFF;
    u32 heardVoices = 0xFFFF; // The switch as the current run of `advance` read it.
    HermiteRing* output = nullptr;
    u8 dspRegisters[128] = {};
    s32 echoHistory[16][2] = {}; // Entries 8-15 repeat 0-7.
    s32 phase = 0;
    SDspSample state;
    SDspVoice voices[8] = {};
    u8* ram = nullptr;
    u8* echoRam = nullptr; // The RAM or `echoBuffer`, as the current run of `advance` found the setting.
    u8 echoBuffer[65536] = {};

    // The steps of the phase schedule; public so that the schedule's table can name them.
    template <int phaseIndex, Interpolation mode>
    void runPhase(SDspSample& s);
    template <int phaseIndex, int k, Interpolation mode>
    void runAction(SDspSample& s);

private:
    template <int v>
    static constexpr u8 voiceBit = 1 << v;

    u8 reg(u32 address) const { return dspRegisters[address]; }
    template <int v>
    u8 voiceReg(u32 address) const {
        return dspRegisters[v * 0x10 + address];
    }
    static bool rateFires(const SDspSample& s, u32 rate);
    s32 readEcho(u32 address);
    void writeEcho(u32 address, s32 value);
    template <Interpolation mode>
    s32 interpolate(const SDspVoice& voice) const;
    void decodeBrr(const SDspSample& s, SDspVoice& voice);
    template <int v>
    void runEnvelope(const SDspSample& s, SDspVoice& voice);
    template <int v>
    void voiceOutput(SDspSample& s, int channel);

    template <Interpolation mode>
    void run(s32 clocks);
    template <Interpolation mode>
    void runPhases(s32 begin, s32 end);
    template <Interpolation mode>
    void runSamples(s32 count);

    template <int v>
    void v1(SDspSample& s);
    template <int v>
    void v2(SDspSample& s);
    template <int v>
    void v3a(SDspSample& s);
    template <int v>
    void v3b(SDspSample& s);
    template <int v, Interpolation mode>
    void v3c(SDspSample& s);
    template <int v>
    void v4(SDspSample& s);
    template <int v>
    void v5(SDspSample& s);
    template <int v>
    void v6(SDspSample& s);
    template <int v>
    void v7(SDspSample& s);
    template <int v>
    void v8(SDspSample& s);
    template <int v>
    void v9(SDspSample& s);
    void e22(SDspSample& s);
    void e23(SDspSample& s);
    void e24(SDspSample& s);
    void e25(SDspSample& s);
    void e26(SDspSample& s);
    void e27(SDspSample& s);
    void e28(SDspSample& s);
    void e29(SDspSample& s);
    void e30(SDspSample& s);
    void m27(SDspSample& s);
    void m28(SDspSample& s);
    void m29(SDspSample& s);
    void m30(SDspSample& s);

    template <int k>
    s32 echoTap(const SDspSample& s, int channel) const;
};

extern SDsp sdsp;

// The tables, computed from their formulas when the library loads.
extern const std::array<s16, 512> sdsp_gaussTable;
extern const std::array<s16, 514> sdsp_cubicTable;
extern const std::array<s16, 2048> sdsp_sincTable;
extern const u8 sdsp_resetRegisters[128];

} // namespace kazo::snes
