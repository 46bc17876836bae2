// The driver's half of a channel: from notes to registers.

#include "in_vindle/sequencer/channel.h"

#include "in_vindle/sequencer/player.h"
#include "in_vindle/sequencer/units.h"

#include <algorithm>
#include <cstdlib>

namespace kazo::ncsf {
namespace {

// The envelope keeps 7 bits below a unit of attenuation, so that slow rates still add up from tick
// to tick.
constexpr int envelopeFractionBits = 7;
constexpr s32 silentEnvelope = silentAttenuation << envelopeFractionBits;

// Eight steps of this make middle C.
constexpr u16 toneTimer = 8004;
constexpr u16 noiseSeed = 0x7FFF;

// The samples that the hardware lets pass before a channel sounds.
constexpr double waveStartDelay = 3;
constexpr double toneStartDelay = 1;

} // namespace

// Only prepares the note: the control register keeps its old value until Update copies controlWord
// into it. With an increment of 0 the position stays put until WriteTimer sets the real one.
void Channel::PrepareWave(const SWAV& wave) {
    controlWord = {
        .repeatMode = wave.loop ? RepeatMode::Loop : RepeatMode::OneShot, .format = wave.format, .enabled = true};
    pendingSource = &wave;
    pendingTimer = wave.timer;
    position = -waveStartDelay;
    increment = 0;
}

void Channel::PrepareTone(u8 duty) {
    controlWord = {.duty = duty, .format = WaveFormat::Psg, .enabled = true};
    pendingTimer = toneTimer;
    noiseState = noiseSeed;
    position = -toneStartDelay;
    increment = 0;
}

// baseKey must be set already, and noteDuration too, since a portamento without a time lasts as
// long as the note. The key is stored ahead of ComputeTune and UpdatePortamento, which both read
// it.
void Channel::TakeNote(const Track& track, u8 newKey, u8 newVelocity) {
    updateFlags = {};
    priority = track.priority;
    key = newKey;
    velocity = Attenuation(newVelocity);
    modDelayCount = 0;
    modPhase = 0;
    UpdateVolume(track);
    ComputeTune(track);
    UpdateModulation(track);
    UpdatePortamento(track);
}

// Attenuations are logarithmic and at most 0 when they reduce the volume, so they are added where
// gains would be multiplied. The floor also keeps the sum within 16 bits.
void Channel::UpdateVolume(const Track& track) {
    const s32 sum = track.player->masterVolume + track.player->sequenceVolume + Attenuation(track.volume) +
                    Attenuation(track.expression);
    trackAttenuation = static_cast<s16>(std::max(sum, silentAttenuation));
}

void Channel::TakeTrackPan(const Track& track) {
    trackPan = track.pan;
}

// The bend counts in 128ths of its range: a bend of 64 with a range of 2 raises the pitch by one
// semitone.
void Channel::ComputeTune(const Track& track) {
    // A bend of 128 would be the whole range.
    tune = (key - baseKey) * pitchPerSemitone + ((track.bend * track.bendRange * pitchPerSemitone) >> 7);
}

void Channel::UpdateModulation(const Track& track) {
    modulation = track.modulation;
}

void Channel::UpdatePortamento(const Track& track) {
    manualSweep = false;
    sweepPitch = track.sweepPitch;
    sweepCount = 0;
    sweepLength = 0;
    if (!track.portamento)
        return;

    // The sweep starts at the portamento key and ends at the note's own. From key 60 to key 64 it
    // begins four semitones low.
    sweepPitch = static_cast<s16>(sweepPitch + (track.portamentoKey - key) * pitchPerSemitone);
    manualSweep = track.portamentoTime == 0;
    // The time counts squared: a sweep of 768 with a time of 16 takes 768 x 256 / 2048 = 96 ticks.
    // Without a time, the sweep follows the track's steps over the whole note.
    sweepLength =
        manualSweep ? noteDuration : (std::abs(sweepPitch) * track.portamentoTime * track.portamentoTime) >> 11;
}

// An endless duration keeps the countdown from releasing the note again, and the low priority
// offers the channel to new notes while it fades.
void Channel::Release() {
    state = ChannelState::Release;
    noteDuration = endless;
    priority = 1;
}

void Channel::Kill() {
    state = ChannelState::None;
    trackIndex = noTrack;
    noteDuration = endless;
    priority = 0;
    effectiveVolume = 0;
    control = {};
}

void Channel::ApplyTrackChanges(const Track& track) {
    const Track::UpdateFlags& changed = track.updateFlags;
    // A note that has yet to start loses no step. An endless duration is negative, so it is never
    // counted down.
    if (changed.noteLength && state > ChannelState::Start) {
        if (noteDuration > 0 && --noteDuration == 0)
            Release();
        if (manualSweep && sweepCount < sweepLength)
            ++sweepCount;
    }
    if (changed.volume) {
        UpdateVolume(track);
        updateFlags.volume = true;
    }
    if (changed.pan) {
        TakeTrackPan(track);
        updateFlags.pan = true;
    }
    if (changed.timer) {
        ComputeTune(track);
        updateFlags.timer = true;
    }
    if (changed.modulation) {
        // Both targets are flagged before the old type is overwritten: the old quantity has to
        // return to its rest, and the new one to start moving.
        if (track.modulation.modType != modulation.modType) {
            FlagModulationTarget(modulation.modType);
            FlagModulationTarget(track.modulation.modType);
        }
        UpdateModulation(track);
    }
}

void Channel::FlagModulationTarget(ModulationType type) {
    switch (type) {
    case ModulationType::Pitch: updateFlags.timer = true; break;
    case ModulationType::Pan: updateFlags.pan = true; break;
    default: updateFlags.volume = true;
    }
}

void Channel::Update(u32 sampleRate) {
    // A note that was released before its first tick never got to sound.
    if (state > ChannelState::Start && !control.enabled)
        Kill();
    // Start comes before the envelope's step, so the first tick already includes some attack.
    if (state == ChannelState::Start)
        Start();
    StepEnvelope();
    if (state == ChannelState::None)
        return;

    // Has to run before the flags are tested, since it raises the one for the quantity that it
    // moves.
    const s32 swing = StepModulation();
    const auto swingOf = [&](ModulationType type) { return modulation.modType == type ? swing : 0; };

    // A sweep changes the pitch each tick without raising a flag, so it is asked about separately.
    if (updateFlags.timer || IsSweeping())
        WriteTimer(tune + swingOf(ModulationType::Pitch) + StepSweep(), sampleRate);
    if (updateFlags.volume)
        WriteVolume((envelopeLevel >> envelopeFractionBits) + velocity + trackAttenuation +
                    swingOf(ModulationType::Volume));
    if (updateFlags.pan)
        controlWord.panning = std::clamp(centrePan + pan + trackPan + swingOf(ModulationType::Pan), 0, 127);
    // The register is written once, after all its fields are settled. For a new note this is also
    // what enables the channel.
    control = controlWord;
    updateFlags = {};
}

// Takes a pointer to the wave's samples, not a copy, so the wave must live as long as the channel
// plays it. All three flags are raised because a new note has no valid registers yet.
void Channel::Start() {
    if (pendingSource) {
        source = pendingSource->samples.data();
        loopStart = pendingSource->loopStart;
        loopLength = pendingSource->loopLength;
        totalLength = loopStart + loopLength;
    }
    envelopeLevel = silentEnvelope;
    state = ChannelState::Attack;
    updateFlags = {.volume = true, .pan = true, .timer = true};
}

void Channel::StepEnvelope() {
    switch (state) {
    case ChannelState::Attack: {
        // However slow it is, it gains a whole unit each tick.
        const s32 before = envelopeLevel >> envelopeFractionBits;
        // The level is negative, and the division rounds towards 0, which lets the attack finish:
        // -1 x 255 / 256 gives 0, where a right shift by 8 would stay at -1 forever.
        while (envelopeLevel >> envelopeFractionBits == before)
            envelopeLevel = envelopeLevel * attackLevel / 256;
        if (envelopeLevel == 0)
            state = ChannelState::Decay;
        break;
    }
    case ChannelState::Decay: {
        // The maximum stops a large step at the sustained level, so the comparison below is sure
        // to meet it exactly.
        const s32 sustainedLevel = Attenuation(sustainLevel) << envelopeFractionBits;
        envelopeLevel = std::max(envelopeLevel - decayRate, sustainedLevel);
        if (envelopeLevel == sustainedLevel)
            state = ChannelState::Sustain;
        break;
    }
    case ChannelState::Release:
        envelopeLevel -= releaseRate;
        if (envelopeLevel <= silentEnvelope)
            Kill();
        break;
    // A sustained level does not change, so it asks for no new volume.
    default: return;
    }
    updateFlags.volume = true;
}

// Returns how far the modulated quantity is off its rest, in its own unit.
s32 Channel::StepModulation() {
    constexpr unsigned period = 0x8000;

    if (modulation.modDepth == 0)
        return 0;
    if (modDelayCount < modulation.modDelay) {
        ++modDelayCount;
        return 0;
    }

    // Types beyond Pan must not get through, as FlagModulationTarget would take them for volume.
    if (modulation.modType <= ModulationType::Pan)
        FlagModulationTarget(modulation.modType);
    const s32 swing = modulation.modRange * modulation.modDepth * ModulationSine(modPhase >> 8);
    // The upper bits of the phase select one of 128 steps of the sine. A speed of 16 adds 1024 a
    // tick, which makes a cycle of 32 ticks.
    modPhase = (modPhase + 64 * modulation.modSpeed) % period;
    // A swing of 128 x 128 is 6 dB, one semitone or half the stereo field.
    return (swing * (modulation.modType == ModulationType::Volume ? 60 : 64)) >> 14;
}

// The count may equal the length, so that the timer is written once more with nothing left of the
// sweep, and settles on the tune.
bool Channel::IsSweeping() const {
    return sweepPitch != 0 && sweepLength != 0 && sweepCount <= sweepLength;
}

// Returns what is left of the sweep.
s32 Channel::StepSweep() {
    if (!IsSweeping())
        return 0;
    // Falls in a straight line: -256 over 4 ticks gives -256, -192, -128, -64 and 0. Signed 64-bit
    // arithmetic keeps a negative pitch from turning into a large unsigned number.
    const auto pitch = static_cast<s32>(s64{sweepPitch} * (sweepLength - sweepCount) / sweepLength);
    // A manual sweep is counted by ApplyTrackChanges instead, with the track's steps.
    if (!manualSweep)
        ++sweepCount;
    return pitch;
}

void Channel::WriteTimer(s32 pitch, u32 sampleRate) {
    // The timer counts up, so it starts at its period below 0x10000: a period of 8004 is stored as
    // 57532. The increment below turns it back into 8004.
    timer = static_cast<u16>(-(pitch == 0 ? pendingTimer : AdjustTimer(pendingTimer, pitch)));
    increment = soundClock / sampleRate / (0x10000 - timer);
}

void Channel::WriteVolume(s32 attenuation) {
    // Turned around for the tables: 0 is silence, and the highest level is full volume.
    const int level = std::clamp(attenuation, silentAttenuation, 0) - silentAttenuation;
    controlWord.volumeMultiplier = volumeTable[level];
    controlWord.volumeShift = volumeShiftCode(level);
    effectiveVolume = (controlWord.volumeMultiplier << 4) >> controlWord.ShiftBits();
}

// Each octave up halves the timer. The pitch is split into whole octaves, done by shifting, and a
// remainder from 0 up to an octave, looked up in the table.
u16 Channel::AdjustTimer(u16 baseTimer, s32 pitch) {
    constexpr s32 octave = 12 * pitchPerSemitone;
    constexpr u64 shortest = 0x10;
    constexpr u64 longest = 0xFFFF;

    // The table gives the part of an octave by which the timer grows, with 16 fraction bits; a shift does the rest.
    const s32 fraction = (-pitch % octave + octave) % octave;
    // The 16 takes the fraction bits off again. One octave up gives a shift of -17, so 8004 x
    // 0x10000 becomes 4002.
    const s32 shift = (-pitch - fraction) / octave - 16;
    // The product can need 33 bits, hence the 64-bit factor.
    const u64 scaled = (u64{0x10000} + pitchTable[fraction]) * baseTimer;
    if (shift >= 32)
        return longest;
    // Any timer but 0 is too long already before it is shifted left.
    return static_cast<u16>(std::clamp(scaled >> std::clamp(-shift, 0, 63), shortest, longest));
}

} // namespace kazo::ncsf
