// The command bytes of a sequence. A byte below 0x80 is a note, and is its key.
#pragma once

#include "common/types.h"

namespace kazo::ncsf {

enum class Command : u8 {
    Rest = 0x80,
    Program = 0x81,

    OpenTrack = 0x93,
    Jump = 0x94,
    Call = 0x95,

    // These two supply the last argument of the command that they carry.
    RandomPrefix = 0xA0,
    VariablePrefix = 0xA1,
    If = 0xA2,

    Set = 0xB0,
    Add,
    Subtract,
    Multiply,
    Divide,
    Shift,
    Randomize,
    Equal = 0xB8,
    GreaterOrEqual,
    Greater,
    LessOrEqual,
    Less,
    NotEqual,

    Pan = 0xC0,
    Volume,
    MasterVolume,
    Transpose,
    Bend,
    BendRange,
    Priority,
    NoteWait,
    Tie,
    PortamentoKey,
    ModDepth,
    ModSpeed,
    ModType,
    ModRange,
    Portamento,
    PortamentoTime,
    Attack = 0xD0,
    Decay,
    Sustain,
    Release,
    LoopStart,
    Expression,
    PrintVariable, // Skipped.
    Mute,          // Skipped.

    ModDelay = 0xE0,
    Tempo = 0xE1,
    SweepPitch = 0xE3,

    LoopEnd = 0xFC,
    Return = 0xFD,
    ReserveTracks = 0xFE, // Skipped.
    End = 0xFF,
};

constexpr bool IsNote(Command command) {
    return command < Command::Rest;
}

constexpr bool IsPrefix(Command command) {
    return command == Command::RandomPrefix || command == Command::VariablePrefix;
}

constexpr bool IsVariableOperation(Command command) {
    return command >= Command::Set && command <= Command::Randomize;
}

constexpr bool IsComparison(Command command) {
    return command >= Command::Equal && command <= Command::NotEqual;
}

// A velocity or a variable's number, which a prefix carries along with the command.
constexpr bool HasFirstArgument(Command command) {
    return IsNote(command) || (command >= Command::Set && command <= Command::NotEqual);
}

// What follows a command byte, in this order.
struct ArgumentSize {
    bool prefixedCommand = false; // With its first argument, if it has one.
    u8 fixedBytes = 0;
    bool variableLength = false;
};

constexpr ArgumentSize CommandArgumentSize(Command command) {
    if (IsNote(command))
        return {.fixedBytes = 1, .variableLength = true};
    if (IsVariableOperation(command) || IsComparison(command))
        return {.fixedBytes = 3};
    if (command >= Command::Pan && command <= Command::Mute)
        return {.fixedBytes = 1};

    switch (command) {
    case Command::Rest:
    case Command::Program: return {.variableLength = true};
    case Command::OpenTrack: return {.fixedBytes = 4};
    case Command::Jump:
    case Command::Call: return {.fixedBytes = 3};
    case Command::RandomPrefix: return {.prefixedCommand = true, .fixedBytes = 4};
    case Command::VariablePrefix: return {.prefixedCommand = true, .fixedBytes = 1};
    case Command::ModDelay:
    case Command::Tempo:
    case Command::SweepPitch:
    case Command::ReserveTracks: return {.fixedBytes = 2};
    default: return {};
    }
}

} // namespace kazo::ncsf
