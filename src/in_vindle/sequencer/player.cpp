#include "in_vindle/sequencer/player.h"

#include "in_vindle/sequencer/units.h"

#include <tuple>

namespace kazo::ncsf {
namespace {

constexpr u16 defaultTempo = 120;
// At this tempo the tracks take one step each tick.
constexpr u16 tempoPerStep = 240;

// In the order in which the driver tries them. Waves go last to the channels that have a tone generator.
std::span<const u8> ChannelsOfType(ChannelType type) {
    static constexpr u8 pcm[] = {4, 5, 6, 7, 2, 0, 3, 1, 8, 9, 10, 11, 14, 12, 15, 13};
    static constexpr u8 square[] = {8, 9, 10, 11, 12, 13};
    static constexpr u8 noise[] = {14, 15};
    switch (type) {
    case ChannelType::Square: return square;
    case ChannelType::Noise: return noise;
    default: return pcm;
    }
}

bool IsLessImportant(const Channel& a, const Channel& b) {
    return std::tie(a.priority, a.effectiveVolume) < std::tie(b.priority, b.effectiveVolume);
}

} // namespace

Player::Player() {
    for (std::size_t i = 0; i < channels.size(); ++i)
        channels[i].index = static_cast<s8>(i);
    ResetState();
}

void Player::ResetState() {
    tempo = defaultTempo;
    tempoCounter = 0;
    masterVolume = 0;
    variables.fill(-1);
}

bool Player::Setup(const SSEQ* newSequence) {
    sequence = newSequence;
    trackCount = 0;
    ResetState();
    return OpenTrack(0);
}

void Player::Tick() {
    for (Channel& channel : channels) {
        if (channel.trackIndex != Channel::noTrack)
            channel.ApplyTrackChanges(tracks[channel.trackIndex]);
    }
    for (Track& track : tracks) {
        track.updateFlags = {};
        track.RenewAllowance();
    }
    for (Channel& channel : channels)
        channel.Update(sampleRate);

    for (; tempoCounter >= tempoPerStep; tempoCounter -= tempoPerStep) {
        // The list may grow on the way: a track takes its first step in the pass that opens it.
        for (std::size_t i = 0; i < trackCount; ++i)
            tracks[trackList[i]].Run();
    }
    tempoCounter += tempo;
}

void Player::Stop(bool kill) {
    ResetState();
    for (const u8 index : RunningTracks()) {
        tracks[index].ResetState();
        for (Channel& channel : channels) {
            if (channel.state != ChannelState::None && channel.trackIndex == index)
                kill ? channel.Kill() : channel.Release();
        }
        tracks[index].Free();
    }
    trackCount = 0;
}

int Player::AllocateTrack() {
    for (int index = 0; index < std::ssize(tracks); ++index) {
        if (Track& track = tracks[index]; !track.allocated) {
            track.Clear();
            track.allocated = true;
            return index;
        }
    }
    return -1;
}

bool Player::OpenTrack(u32 start) {
    const int index = trackCount < trackList.size() ? AllocateTrack() : -1;
    if (index < 0)
        return false;
    tracks[index].Init(static_cast<s8>(index), *this, start);
    trackList[trackCount++] = static_cast<u8>(index);
    return true;
}

int Player::AllocateChannel(ChannelType type, u8 notePriority) {
    Channel* candidate = nullptr;
    for (const u8 number : ChannelsOfType(type)) {
        if (allowedChannels[number] && (!candidate || IsLessImportant(channels[number], *candidate)))
            candidate = &channels[number];
    }
    if (!candidate || notePriority < candidate->priority)
        return -1;

    candidate->noteDuration = Channel::endless;
    // Until its first tick it counts as louder than any other, so that the notes of a chord do not displace each other.
    candidate->effectiveVolume = Channel::maxEffectiveVolume;
    return candidate->index;
}

void Player::SetMasterVolume(u8 volume) {
    masterVolume = Attenuation(volume);
    for (const u8 index : RunningTracks())
        tracks[index].updateFlags.volume = true;
}

} // namespace kazo::ncsf
