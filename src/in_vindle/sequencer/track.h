// One track of a sequence: a position in its commands, and the settings that its notes are played with. track.cpp turns
// notes into channels, and track_commands.cpp interprets the commands.
#pragma once

#include "common/byte_reader.h"
#include "in_vindle/sequencer/commands.h"
#include "in_vindle/sequencer/modulation.h"

#include <array>

namespace kazo::ncsf {

struct BankRegion;
class Channel;
class Player;

// What the commands set, with the values that a track starts from.
struct TrackSettings {
    // In place of an envelope value: take the instrument's.
    static constexpr u8 fromRegion = 0xFF;

    u16 program = 0;
    u8 priority = 0;
    bool noteWait = true; // A note holds up the track for its length.
    bool tie = false;     // Notes change the key of one endless note.

    u8 volume = 127;
    u8 expression = 127;
    s8 pan = 0;

    s8 transpose = 0;
    s8 bend = 0;
    u8 bendRange = 2; // In semitones.
    bool portamento = false;
    u8 portamentoKey = 60; // Where the next note glides from.
    u8 portamentoTime = 0; // 0 makes the glide as long as the note.
    s16 sweepPitch = 0;

    u8 attack = fromRegion;
    u8 decay = fromRegion;
    u8 sustain = fromRegion;
    u8 release = fromRegion;

    Modulation modulation;
};

class Track : public TrackSettings {
public:
    // What has changed since the last tick, for the track's channels to follow.
    struct UpdateFlags {
        bool volume = false;
        bool pan = false;
        bool timer = false;
        bool modulation = false;
        bool noteLength = false; // The track has taken a step.
    };

    void Clear() { *this = {}; }
    void Init(s8 ownIndex, Player& owner, u32 start);
    // Back to the start, with the first settings.
    void ResetState();
    void Free();

    // One step: the commands up to the next wait. A track that leaves its data or overruns its allowance ends.
    void Run();
    // Once a tick.
    void RenewAllowance();

    // Returns the channel's number, or -1 if the key plays nothing or no channel may be taken. A `length` of 0 or less
    // has no end.
    int NoteOn(u8 key, u8 velocity, s32 length);

    s8 index = -1;
    Player* player = nullptr;
    bool allocated = false;
    bool ended = false;
    UpdateFlags updateFlags;

private:
    // A step may run this many commands, which no sequence needs unless it loops without a wait. Staying just below it
    // in every step would stall the player as well, so what is spent comes back only bit by bit.
    static constexpr u32 fullAllowance = 65'536;
    static constexpr u32 allowancePerTick = 4'096;

    enum class StackKind { Call, Loop };
    struct StackEntry {
        StackKind kind = StackKind::Call;
        std::size_t position = 0;
        u8 loopCount = 0; // Passes left; 0 is for ever.
    };

    // A prefix replaces a command's last argument, and carries the first of two. Plain ones stay in the stream.
    enum class Argument { Plain, First, Last };

    Channel* PrepareChannel(const BankRegion& region);
    void NoteOnTied(u8 key, u8 velocity);
    bool Holds(const Channel& channel) const;
    void ReleaseNotes();

    void SpendAllowance();
    u8 ReadArgumentU8(ByteReader& stream, Argument kind) const;
    u16 ReadArgumentU16(ByteReader& stream, Argument kind) const;
    u32 ReadArgumentVariable(ByteReader& stream, Argument kind);

    void Execute(Command command, ByteReader& stream);
    void ExecuteNote(Command command, ByteReader& stream);
    void ExecuteOnVariable(Command command, ByteReader& stream);
    void ExecutePrefix(Command command, ByteReader& stream);
    void ExecuteSetting(Command command, ByteReader& stream);
    void SkipArguments(Command command, ByteReader& stream);
    bool Push(const StackEntry& entry);
    StackEntry* Top(StackKind kind);
    void Call(ByteReader& stream);
    void Return(ByteReader& stream);
    void EndLoop(ByteReader& stream);

    std::size_t startPosition = 0;
    std::size_t position = 0;
    u32 wait = 0; // In steps. A negative one, out of a variable, is as good as endless.
    u32 allowance = fullAllowance;
    bool condition = true;

    std::array<StackEntry, 3> stack{};
    std::size_t stackDepth = 0;

    bool prefixActive = false;
    Command prefixCommand{};
    u8 prefixFirstArgument = 0;
    s32 prefixValue = 0;
};

} // namespace kazo::ncsf
