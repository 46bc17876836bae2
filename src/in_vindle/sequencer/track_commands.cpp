// The interpreter of a track's commands. A command reads all its arguments before it acts, so one that is cut short
// does nothing.

#include "in_vindle/sequencer/track.h"

#include "common/bits.h"
#include "in_vindle/sdat/sseq.h"
#include "in_vindle/sequencer/player.h"
#include "in_vindle/sequencer/sequence_random.h"
#include "in_vindle/sequencer/units.h"

namespace kazo::ncsf {
namespace {

Command ReadCommand(ByteReader& stream) {
    // Any byte converts. One that no case handles ends up in SkipArguments.
    return Command{stream.Read<u8>()};
}

u32 ReadOffset(ByteReader& stream) {
    // Two statements, since the operands of a single | could be read in either order. 0x3456
    // followed by 0x12 gives 0x123456.
    const u32 low = stream.Read<u16>();
    return low | stream.Read<u8>() << 16;
}

s32 ReadRandomValue(ByteReader& stream) {
    const s32 lowest = stream.Read<s16>();
    // Both bounds can be drawn: 1 and 6 give a width of 6, and the remainder of 0 to 5 is added to
    // 1. An upper bound just below the lower one gives a width of 0, which must not become a
    // divisor.
    const s32 width = stream.Read<s16>() - lowest + 1;
    const s32 random = SequenceRandom();
    return width == 0 ? lowest : lowest + random % width;
}

// Only the low 16 bits of the result count.
s32 Operate(Command operation, s32 value, s32 operand) {
    switch (operation) {
    case Command::Add: return value + operand;
    case Command::Subtract: return value - operand;
    case Command::Multiply: return value * operand;
    // Dividing by zero leaves the variable as it was.
    case Command::Divide: return operand == 0 ? value : value / operand;
    // A negative operand shifts right: 8 by -2 gives 2. The remainder keeps the count below the
    // width of the type, so 33 shifts by 1.
    case Command::Shift: return operand >= 0 ? value << operand % 32 : value >> -operand % 32;
    case Command::Randomize:
        // The operand itself can be drawn: 5 gives 0 to 5, and -5 gives -5 to 0. The added 1 also
        // keeps the divisor from being 0.
        return operand >= 0 ? SequenceRandom() % (operand + 1) : -(SequenceRandom() % (1 - operand));
    default: return operand;
    }
}

bool Compare(Command comparison, s16 value, s16 operand) {
    switch (comparison) {
    case Command::Equal: return value == operand;
    case Command::GreaterOrEqual: return value >= operand;
    case Command::Greater: return value > operand;
    case Command::LessOrEqual: return value <= operand;
    case Command::Less: return value < operand;
    default: return value != operand;
    }
}

} // namespace

// Resumes at the saved position and executes commands until one of them sets a wait or ends the
// track. The position is written back only after a step that did not throw; after one that did,
// the track has ended and needs none.
void Track::Run() {
    // Set even if the track is waiting or has ended, because its notes may still be sounding and
    // their lengths run on.
    updateFlags.noteLength = true;
    // The step that brings the wait to 0 goes on to the commands: after a wait of 2, the next step
    // returns here and the one after it runs.
    if (ended || (wait != 0 && --wait != 0))
        return;

    try {
        ByteReader stream(player->sequence->data);
        stream.Seek(position);
        while (wait == 0 && !ended) {
            SpendAllowance();
            // After a prefix, the command has already been read from the stream, and only its
            // remaining arguments are still there.
            const Command command = prefixActive ? prefixCommand : ReadCommand(stream);
            Execute(command, stream);
            // Updated after Execute, so that the command behind a prefix still sees it as active.
            // That command then clears it, which limits a prefix to one command.
            prefixActive = IsPrefix(command);
        }
        position = stream.Position();
    } catch (const std::runtime_error&) {
        ended = true;
    }
}

void Track::RenewAllowance() {
    // A spent allowance is full again after 16 ticks.
    allowance = std::min(allowance + allowancePerTick, fullAllowance);
}

void Track::SpendAllowance() {
    // Run catches this and ends the track.
    if (allowance == 0)
        throw std::runtime_error("The track does not wait.");
    --allowance;
}

u8 Track::ReadArgumentU8(ByteReader& stream, Argument kind) const {
    if (!prefixActive || kind == Argument::Plain)
        return stream.Read<u8>();
    // A prefix's value is cut to the width of the argument: 300 arrives as 44.
    return kind == Argument::First ? prefixFirstArgument : static_cast<u8>(prefixValue);
}

u16 Track::ReadArgumentU16(ByteReader& stream, Argument kind) const {
    return prefixActive && kind == Argument::Last ? static_cast<u16>(prefixValue) : stream.Read<u16>();
}

// Seven bits to a byte, the highest first. Bit 7 says that another byte follows.
u32 Track::ReadArgumentVariable(ByteReader& stream, Argument kind) {
    // Five bytes hold 35 bits, enough to fill the result. Bits beyond 32 are pushed out at the
    // top.
    constexpr unsigned longestUseful = 5;

    if (prefixActive && kind == Argument::Last)
        return prefixValue;
    u32 value = 0;
    for (unsigned length = 1;; ++length) {
        const u8 byte = stream.Read<u8>();
        // The bytes 0x81 0x00 give 1 << 7 | 0, which is 128.
        value = value << 7 | bits<6, 0>(byte);
        if (!bit<7>(byte))
            return value;
        // Or a single command could take as long as the sequence is large.
        if (length >= longestUseful)
            SpendAllowance();
    }
}

void Track::Execute(Command command, ByteReader& stream) {
    if (IsNote(command))
        return ExecuteNote(command, stream);
    if (IsVariableOperation(command) || IsComparison(command))
        return ExecuteOnVariable(command, stream);
    if (IsPrefix(command))
        return ExecutePrefix(command, stream);

    switch (command) {
    case Command::Rest: wait = ReadArgumentVariable(stream, Argument::Last); break;
    case Command::OpenTrack:
        stream.Skip(1); // The track's number, which nothing refers to.
        player->OpenTrack(ReadOffset(stream));
        break;
    case Command::Jump: stream.Seek(ReadOffset(stream)); break;
    case Command::Call: Call(stream); break;
    case Command::Return: Return(stream); break;
    case Command::LoopStart: {
        const u8 count = ReadArgumentU8(stream, Argument::Last);
        // The position is taken after the count has been read, so each further pass begins with
        // the loop's first command and does not read the count again.
        Push({StackKind::Loop, stream.Position(), count});
        break;
    }
    case Command::LoopEnd: EndLoop(stream); break;
    case Command::If:
        // The next command is read past together with its arguments, or they would be taken for
        // commands.
        if (!condition)
            SkipArguments(ReadCommand(stream), stream);
        break;
    case Command::End: ended = true; break;
    default: ExecuteSetting(command, stream);
    }
}

void Track::ExecuteNote(Command command, ByteReader& stream) {
    const auto key = static_cast<u8>(static_cast<u8>(command) + transpose);
    const u8 velocity = ReadArgumentU8(stream, Argument::First);
    const u32 length = ReadArgumentVariable(stream, Argument::Last);
    // A length other than 0 ends the current step after this note. With noteWait off, the
    // following commands run in the same step, which is how one track plays chords.
    if (noteWait)
        wait = length;
    // A tied note drops the length, which then only determines the wait.
    if (tie)
        NoteOnTied(key, velocity);
    else
        NoteOn(key, velocity, static_cast<s32>(length));
}

void Track::ExecuteOnVariable(Command command, ByteReader& stream) {
    const u8 number = ReadArgumentU8(stream, Argument::First);
    const auto operand = static_cast<s16>(ReadArgumentU16(stream, Argument::Last));
    const s16 value = player->GetVariable(number);
    // A comparison changes nothing but the condition, which stays for later Ifs until the next
    // comparison. Results are cut to 16 bits, so 32767 plus 1 becomes -32768.
    if (IsComparison(command))
        condition = Compare(command, value, operand);
    else
        player->SetVariable(number, static_cast<s16>(Operate(command, value, operand)));
}

// In the stream, the prefixed command comes first, then its first argument if it has two, then the
// prefix's own arguments: two bounds or the number of a variable. All are kept for the next pass
// of Run, which executes the command.
void Track::ExecutePrefix(Command command, ByteReader& stream) {
    prefixCommand = ReadCommand(stream);
    if (HasFirstArgument(prefixCommand))
        prefixFirstArgument = stream.Read<u8>();
    prefixValue = command == Command::RandomPrefix ? ReadRandomValue(stream) : player->GetVariable(stream.Read<u8>());
}

void Track::ExecuteSetting(Command command, ByteReader& stream) {
    const auto plain = [&] { return ReadArgumentU8(stream, Argument::Plain); };
    const auto last = [&] { return ReadArgumentU8(stream, Argument::Last); };
    const auto last16 = [&] { return ReadArgumentU16(stream, Argument::Last); };
    // The flag is mostly one that tells the channels to follow the change. The portamento settings
    // pass the portamento switch instead, so giving a key, a time or a sweep also turns it on.
    const auto set = []<typename T>(T& setting, auto value, bool& flag) {
        setting = static_cast<T>(value);
        flag = true;
    };

    switch (command) {
    case Command::Program: program = static_cast<u16>(ReadArgumentVariable(stream, Argument::Last)); break;
    case Command::Priority: priority = Player::priority + plain(); break;
    case Command::NoteWait: noteWait = plain() != 0; break;
    case Command::Tie:
        tie = plain() != 0;
        // Done for both on and off: a tied note has no end of its own and would otherwise sound on
        // after the tie.
        ReleaseNotes();
        break;
    case Command::Tempo: player->tempo = ReadArgumentU16(stream, Argument::Plain); break;

    case Command::MasterVolume: player->SetMasterVolume(last()); break;
    case Command::Volume: set(volume, last(), updateFlags.volume); break;
    case Command::Expression: set(expression, last(), updateFlags.volume); break;
    case Command::Pan: set(pan, last() - centrePan, updateFlags.pan); break;

    case Command::Transpose: transpose = static_cast<s8>(last()); break;
    case Command::Bend: set(bend, last(), updateFlags.timer); break;
    case Command::BendRange: set(bendRange, plain(), updateFlags.timer); break;
    case Command::Portamento: portamento = plain() != 0; break;
    case Command::PortamentoKey: set(portamentoKey, plain() + transpose, portamento); break;
    case Command::PortamentoTime: set(portamentoTime, last(), portamento); break;
    case Command::SweepPitch: set(sweepPitch, last16(), portamento); break;

    case Command::Attack: attack = last(); break;
    case Command::Decay: decay = last(); break;
    case Command::Sustain: sustain = last(); break;
    case Command::Release: release = last(); break;

    case Command::ModType: set(modulation.modType, plain(), updateFlags.modulation); break;
    case Command::ModSpeed: set(modulation.modSpeed, last(), updateFlags.modulation); break;
    case Command::ModDepth: set(modulation.modDepth, last(), updateFlags.modulation); break;
    case Command::ModRange: set(modulation.modRange, plain(), updateFlags.modulation); break;
    case Command::ModDelay: set(modulation.modDelay, last16(), updateFlags.modulation); break;

    // Commands without an effect here must still be read past, to leave the stream at the next
    // command.
    default: SkipArguments(command, stream);
    }
}

void Track::SkipArguments(Command command, ByteReader& stream) {
    const ArgumentSize size = CommandArgumentSize(command);
    // Follows the order in which ExecutePrefix reads: the inner command, its first argument if it
    // has two, then the prefix's own bytes.
    if (size.prefixedCommand && HasFirstArgument(ReadCommand(stream)))
        stream.Skip(1);
    stream.Skip(size.fixedBytes);
    if (size.variableLength)
        ReadArgumentVariable(stream, Argument::Plain);
}

// Calls and loops share the stack. When it is full, both are ignored.
bool Track::Push(const StackEntry& entry) {
    if (stackDepth == stack.size())
        return false;
    stack[stackDepth++] = entry;
    return true;
}

// Null unless the top entry is of this kind.
Track::StackEntry* Track::Top(StackKind kind) {
    return stackDepth != 0 && stack[stackDepth - 1].kind == kind ? &stack[stackDepth - 1] : nullptr;
}

void Track::Call(ByteReader& stream) {
    // Read before the position is saved, so that Return continues behind the offset. If the stack
    // is full, the track simply goes on there without the call.
    const u32 target = ReadOffset(stream);
    if (Push({StackKind::Call, stream.Position()}))
        stream.Seek(target);
}

void Track::Return(ByteReader& stream) {
    // Does nothing unless a call is on top, so a loop still open inside the called part keeps it
    // from returning.
    if (const StackEntry* call = Top(StackKind::Call)) {
        stream.Seek(call->position);
        --stackDepth;
    }
}

void Track::EndLoop(ByteReader& stream) {
    StackEntry* loop = Top(StackKind::Loop);
    if (!loop)
        return;
    // A count of 0 is tested first and never decremented, or it would wrap to 255 and the loop
    // would end. With a count of 2, the first LoopEnd leaves 1 and goes back, and the second
    // leaves 0 and removes the entry, so the body runs twice.
    if (loop->loopCount == 0 || --loop->loopCount != 0)
        stream.Seek(loop->position);
    else
        --stackDepth;
}

} // namespace kazo::ncsf
