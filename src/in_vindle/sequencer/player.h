// The sequencer of the DS sound driver, for one sequence: its tracks, its variables, its tempo, and the 16 channels
// that the tracks compete for. Time advances only in Tick, and nothing is allocated.
#pragma once

#include "in_vindle/sequencer/channel.h"
#include "in_vindle/sequencer/track.h"

#include <array>
#include <bitset>

namespace kazo::ncsf {

struct SSEQ;

enum class ChannelType { Pcm, Square, Noise };

class Player {
public:
    // What the priorities of the tracks are counted from.
    static constexpr u8 priority = 0;

    Player();

    // Its tracks point back at it.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Starts the sequence's first track, and is false if no track is free. The sequence must outlive the player.
    bool Setup(const SSEQ* newSequence);
    // Due every secondsPerTick.
    void Tick();
    // Without `kill`, the notes are released and die away.
    void Stop(bool kill);

    // Starts a track at this offset into the commands, after those that run already. False if it is one too many.
    bool OpenTrack(u32 start);
    // Takes the least important channel of the type, sounding or not. -1 if all are more important than the note.
    int AllocateChannel(ChannelType type, u8 notePriority);
    void SetMasterVolume(u8 volume);

    // A variable that does not exist reads 0 and is not written.
    s16 GetVariable(u8 number) const { return number < variables.size() ? variables[number] : 0; }
    void SetVariable(u8 number, s16 value) {
        if (number < variables.size())
            variables[number] = value;
    }

    // Set before Setup.
    u32 sampleRate = 0;
    std::bitset<channelCount> allowedChannels;
    s16 sequenceVolume = 0;

    const SSEQ* sequence = nullptr;
    u16 tempo = 0; // Quarter notes of 48 steps a minute.
    s16 masterVolume = 0;
    std::array<Track, 32> tracks;
    std::array<Channel, channelCount> channels;

private:
    void ResetState();
    int AllocateTrack();
    std::span<const u8> RunningTracks() const { return {trackList.data(), trackCount}; }

    u16 tempoCounter = 0;
    std::array<u8, 16> trackList{}; // Indices into `tracks`, in the order in which they run.
    std::size_t trackCount = 0;
    std::array<s16, 32> variables{};
};

} // namespace kazo::ncsf
