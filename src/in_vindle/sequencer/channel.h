// One of the 16 voices. Once a tick the driver's half (channel.cpp) runs the envelope, the modulation and the sweep,
// and writes the results into the registers; once a frame the hardware's half (channel_render.cpp) plays what those
// say. Unlike the hardware, it renders at the output rate and can interpolate.
#pragma once

#include "in_vindle/sequencer/interpolation.h"
#include "in_vindle/sequencer/modulation.h"
#include "in_vindle/sequencer/sound_control.h"

#include <array>
#include <span>

namespace kazo::ncsf {

class Track;

enum class ChannelState { None, Start, Attack, Decay, Sustain, Release };

class Channel {
public:
    static constexpr s8 noTrack = -1;
    static constexpr s32 endless = -1;
    static constexpr u16 maxEffectiveVolume = 2047;

    // What the next Update has to work out again.
    struct UpdateFlags {
        bool volume = false;
        bool pan = false;
        bool timer = false;
    };

    // A note begins with one of these two, and sounds from the next Update on.
    void PrepareWave(const SWAV& wave);
    void PrepareTone(u8 duty);
    // All that a new note and a tied one have in common.
    void TakeNote(const Track& track, u8 newKey, u8 newVelocity);
    void TakeTrackPan(const Track& track);
    void Release();
    void Kill();

    // Once a tick, in this order.
    void ApplyTrackChanges(const Track& track);
    void Update(u32 sampleRate);

    // Plays on for as many stereo frames as `mix` has, and adds them to it unless it is `muted`.
    void Mix(std::span<s32> mix, Interpolation interpolation, bool muted);

    // The timer of a sound that is higher by `pitch`.
    static u16 AdjustTimer(u16 baseTimer, s32 pitch);

    s8 index = -1;
    ChannelState state = ChannelState::None;
    s8 trackIndex = noTrack;
    // These two decide which channel a new note takes.
    u8 priority = 0;
    u16 effectiveVolume = 0;
    UpdateFlags updateFlags;

    // The note, as its track and its instrument have set it up.
    s32 noteDuration = endless; // Steps until it is released.
    u8 baseKey = 0;
    s8 pan = 0;
    u8 attackLevel = 0;
    u16 decayRate = 0;
    u8 sustainLevel = 127;
    u16 releaseRate = 0xFFFF;

    // The hardware's registers, and where it has got to.
    SoundControl control;
    u16 timer = 0; // Counts up to 0x10000.
    u32 loopStart = 0;
    u32 totalLength = 0;
    double position = 0; // In samples, or steps of the tone generator. Nothing sounds below 0.

private:
    void UpdateVolume(const Track& track);
    void ComputeTune(const Track& track);
    void UpdateModulation(const Track& track);
    void UpdatePortamento(const Track& track);
    void FlagModulationTarget(ModulationType type);

    void Start();
    void StepEnvelope();
    s32 StepModulation();
    bool IsSweeping() const;
    s32 StepSweep();
    void WriteTimer(s32 pitch, u32 sampleRate);
    void WriteVolume(s32 attenuation);

    // What every frame of a wave changes. A block is rendered on a copy in locals, which the compiler keeps in
    // registers; the members would be stored each frame, and reloaded after every store into the mix.
    struct Cursor {
        double position;
        u32 historyRead;
        u32 historyWrite;
    };

    template <Interpolation interpolation>
    void MixAs(std::span<s32> mix, bool muted);
    template <Interpolation interpolation>
    void MixWave(Cursor& cursor, std::size_t frames, auto add);
    template <Interpolation interpolation>
    void MixBeforeEdge(Cursor& cursor, std::size_t frame, std::size_t end, auto add);
    std::size_t FramesBeforeEdge(const Cursor& cursor) const;
    void AdvanceBeforeEdge(Cursor& cursor, double step);
    void MixSincRun(Cursor& cursor, std::size_t frame, std::size_t end, double step, auto add);
    template <Interpolation interpolation>
    s32 RenderSample(const Cursor& cursor) const;
    template <Interpolation interpolation>
    s32 Interpolate(const Cursor& cursor) const;
    Taps TapsAt(const Cursor& cursor) const { return {&history[cursor.historyRead]}; }
    bool AdvancePosition(Cursor& cursor);
    s32 RenderTone();
    void AdvanceTone();
    bool Loops() const;
    u32 WrapIntoLoop(u32 sample) const;
    void PushHistory(u32& slot, s16 sample);
    u32 StartHistory();
    void AdvanceHistory(Cursor& cursor, u32 from, u32 to);

    // What the registers get at the note's first tick.
    SoundControl controlWord;
    const SWAV* pendingSource = nullptr;
    u16 pendingTimer = 0;

    u8 key = 0;
    s32 tune = 0; // Key and bend, as a pitch.
    s16 velocity = 0;
    s16 trackAttenuation = 0;
    s8 trackPan = 0;
    s32 envelopeLevel = 0; // An attenuation with 7 more bits.

    Modulation modulation;
    u16 modDelayCount = 0;
    u16 modPhase = 0;

    // The pitch starts off by sweepPitch, and arrives after sweepLength ticks, or steps of the track with manualSweep.
    s16 sweepPitch = 0;
    u32 sweepLength = 0;
    u32 sweepCount = 0;
    bool manualSweep = false;

    const s16* source = nullptr; // totalLength samples.
    u32 loopLength = 0;
    double increment = 0; // Of the position, per frame.

    u16 noiseState = 0;
    s16 noiseOutput = 0;
    u32 noiseLastStep = 0;

    // A ring of the wave's latest samples, stored twice over so that the taps around any slot lie in a row. Each
    // is converted once, on its way in, rather than by every frame that reads it.
    static constexpr u32 ringSize = 16;
    std::array<double, 2 * ringSize> history{};
    u32 historyWrite = 0;
    u32 historyRead = 0; // The slot of the first tap.

    // Held from construction, so that no frame has to wait for the tables.
    const SincFilter* sincFilter = &SincFilter::Instance();
};

} // namespace kazo::ncsf
