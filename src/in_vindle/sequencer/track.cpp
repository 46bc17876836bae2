/*
 * Puts a track into and out of use, and turns its notes into channels of the player. A new note
 * looks up the region for its key in the program's instrument, takes a channel that suits the
 * region, and then fills it in from the region and the track's settings. The channel keeps the
 * track's index, by which held notes are found again to be retuned or released. Init has to come
 * before any note, since the bank and the channels are reached through the player that it sets.
 */
#include "in_vindle/sequencer/track.h"

#include "in_vindle/sdat/sbnk.h"
#include "in_vindle/sdat/sseq.h"
#include "in_vindle/sequencer/player.h"
#include "in_vindle/sequencer/units.h"

namespace kazo::ncsf {

void Track::Init(s8 ownIndex, Player& owner, u32 start) {
    index = ownIndex;
    player = &owner;
    startPosition = start;
    ResetState();
}

void Track::ResetState() {
    // Assigning through the base class replaces the settings alone; the index, the player and what
    // is left of the allowance stay.
    static_cast<TrackSettings&>(*this) = {.priority = Player::priority + 64, .modulation = {}};
    allocated = true;
    ended = false;
    position = startPosition;
    stackDepth = 0;
    wait = 0;
}

void Track::Free() {
    allocated = false;
    updateFlags = {};
}

// Takes a channel of the kind that the region needs and gives it the region's sound. Null if either is not to be had.
Channel* Track::PrepareChannel(const BankRegion& region) {
    const auto allocate = [&](ChannelType type) {
        const int number = player->AllocateChannel(type, priority);
        return number < 0 ? nullptr : &player->channels[number];
    };

    Channel* channel = nullptr;
    switch (region.type) {
    case InstrumentType::None: break;
    case InstrumentType::Square:
        if ((channel = allocate(ChannelType::Square)))
            channel->PrepareTone(region.wave & 7);
        break;
    case InstrumentType::Noise:
        if ((channel = allocate(ChannelType::Noise)))
            channel->PrepareTone(0);
        break;
    default:
        // The wave is looked up first, so that a region without one does not cost another note its
        // channel.
        if (const SWAV* wave = player->sequence->bank->FindWave(region); wave && (channel = allocate(ChannelType::Pcm)))
            channel->PrepareWave(*wave);
    }
    return channel;
}

int Track::NoteOn(u8 key, u8 velocity, s32 length) {
    const auto& instruments = player->sequence->bank->instruments;
    const BankRegion* region = program < instruments.size() ? instruments[program].FindRegion(key) : nullptr;
    Channel* channel = region ? PrepareChannel(*region) : nullptr;
    if (!channel)
        return -1;

    channel->state = ChannelState::Start;
    channel->trackIndex = index;
    channel->baseKey = region->baseKey;
    // From 0 to 127 with the centre at 64, to an offset of -64 to 63 around it.
    channel->pan = static_cast<s8>(region->pan - centrePan);
    channel->noteDuration = length;

    const auto choose = [](u8 own, u8 regions) { return own == fromRegion ? regions : own; };
    channel->attackLevel = ConvertAttack(choose(attack, region->attack));
    channel->decayRate = ConvertEnvelopeRate(choose(decay, region->decay));
    channel->sustainLevel = choose(sustain, region->sustain);
    channel->releaseRate = ConvertEnvelopeRate(choose(release, region->release));

    channel->TakeTrackPan(*this);
    channel->TakeNote(*this, key, velocity);
    // Set after TakeNote, which is handed the track and so still finds the previous key here.
    portamentoKey = key;
    return channel->index;
}

// The note that is held goes on with the new key, and its envelope with it.
void Track::NoteOnTied(u8 key, u8 velocity) {
    for (Channel& channel : player->channels) {
        if (Holds(channel)) {
            channel.TakeNote(*this, key, velocity);
            channel.updateFlags.timer = true;
            portamentoKey = key;
            return;
        }
    }
    // Nothing is held yet, as with the first note after a tie begins, so an endless one starts.
    NoteOn(key, velocity, Channel::endless);
}

// A note that is dying away no longer counts, so it is neither retuned by a tie nor released
// twice.
bool Track::Holds(const Channel& channel) const {
    return channel.trackIndex == index && channel.state != ChannelState::None && channel.state != ChannelState::Release;
}

void Track::ReleaseNotes() {
    for (Channel& channel : player->channels) {
        if (Holds(channel))
            channel.Release();
    }
}

} // namespace kazo::ncsf
