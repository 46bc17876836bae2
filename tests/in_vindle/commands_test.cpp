// The commands are spelled as bytes here, so that their numbers are checked too.

#include "playing.h"

#include <set>

#include <gtest/gtest.h>

namespace kazo::ncsf {
namespace {

using namespace fixtures;

// Works on its own copy, so the caller's list stays as it was, and closes it with 0xFF, the
// command that ends a track.
Bytes Ended(Bytes commands) {
    commands.push_back(0xFF);
    return commands;
}

// Variable 0, which starts at -1, after the first step.
int Result(const Bytes& commands) {
    // Two ticks are enough: the second takes the first step, and a step runs commands until a wait
    // or the end. A list without a wait has therefore had its whole effect on the variable by
    // then.
    return Playing(Ended(commands)).Ticks(2).player.GetVariable(0);
}

TEST(Commands, ComputeAndBranch) {
    const struct {
        const char* what;
        Bytes commands;
        int result;
    } cases[] = {
        {"set, add, subtract", {0xB0, 0, 5, 0, 0xB1, 0, 0, 1, 0xB2, 0, 2, 0}, 259},
        {"multiply wraps", {0xB0, 0, 1, 1, 0xB3, 0, 0, 1}, 256},
        {"divide truncates", {0xB0, 0, 0xF9, 0xFF, 0xB4, 0, 2, 0}, -3},
        {"divide by 0", {0xB0, 0, 5, 0, 0xB4, 0, 0, 0}, 5},
        {"shift right", {0xB0, 0, 0xF8, 0xFF, 0xB5, 0, 0xFE, 0xFF}, -2},
        {"shift by 16", {0xB5, 0, 16, 0}, 0},
        {"shift by 33", {0xB5, 0, 33, 0}, -2},
        {"operand from a variable", {0xB0, 31, 9, 0, 0xA1, 0xB1, 0, 31}, 8},
        {"no variable 32", {0xB0, 32, 9, 0, 0xA1, 0xB0, 0, 32}, 0},
        {"random range of width 0", {0xA0, 0xB0, 0, 7, 0, 6, 0}, 7},
        {"plain argument after a prefix", {0xA0, 0xC6, 0, 0, 5, 0, 0xFF, 0xB0, 0, 1, 0}, 1},
        {"loop of 3", {0xD4, 3, 0xB1, 0, 1, 0, 0xFC}, 2},
        {"nested loops", {0xD4, 3, 0xD4, 4, 0xB1, 0, 1, 0, 0xFC, 0xFC}, 11},
        {"jump", {0x94, 5, 0, 0, 0xFF, 0xB0, 0, 1, 0}, 1},
        {"call, loop end ignored, return", {0x95, 9, 0, 0, 0xB3, 0, 2, 0, 0xFF, 0xFC, 0xB0, 0, 3, 0, 0xFD}, 6},
        {"return ignored in a loop", {0xD4, 2, 0xFD, 0xB1, 0, 1, 0, 0xFC}, 1},
        {"fourth call ignored", {0xD4, 1, 0xD4, 1, 0xD4, 1, 0x95, 0xFF, 0xFF, 0xFF, 0xB0, 0, 1, 0}, 1},
        {"unknown commands", {0xD6, 0xFF, 0xD7, 0xFF, 0xFE, 0xFF, 0xFF, 0xB7, 0xE2, 0xB0, 0, 1, 0}, 1},
        {"new track runs in the same pass", {0x93, 1, 6, 0, 0, 0xFF, 0xB0, 0, 1, 0}, 1},
        {"track opened outside the data", {0x93, 1, 0xFF, 0xFF, 0xFF, 0xB0, 0, 1, 0}, 1},
        {"17th track", {0xD4, 20, 0x93, 1, 9, 0, 0, 0xFC, 0xFF, 0xB1, 0, 1, 0}, 14},
        {"65,536 commands without a wait", {0xB1, 0, 1, 0, 0x94, 0, 0, 0}, 32767},
    };
    // Arguments are stored low byte first, so {0, 1} adds 256 in the first case: 5 + 256 - 2 =
    // 259. Results keep 16 bits: 257 * 256 leaves 256. A shift by 33 acts as one by 1, which takes
    // -1 to -2. Of 20 attempts to open a track 15 succeed, as the first track already holds one of
    // 16 places: -1 + 15 = 14. The endless pair of add and jump is stopped after 65,536 commands,
    // half of them additions: -1 + 32,768 = 32767.
    for (const auto& [what, commands, result] : cases)
        EXPECT_EQ(Result(commands), result) << what;

    // The variable, -1, against -2, -1 and 0.
    const std::pair<u8, std::string> comparisons[] = {{0xB8, "010"}, {0xB9, "110"}, {0xBA, "100"},
                                                      {0xBB, "011"}, {0xBC, "001"}, {0xBD, "101"}};
    // The prefix 0xA2 runs the command after it only if the last comparison held. That command
    // sets the variable to 1, so a false outcome leaves -1 and is written as '0'. For example,
    // 0xB9 gives "110", because -1 is at least -2 and -1 but not 0.
    for (const auto& [command, expected] : comparisons) {
        std::string outcomes;
        for (const int operand : {-2, -1, 0})
            outcomes += Result({command, 0, u8(operand), u8(operand >> 8), 0xA2, 0xB0, 0, 1, 0}) == 1 ? '1' : '0';
        EXPECT_EQ(outcomes, expected) << int{command};
    }
}

TEST(Commands, AFalseConditionSkipsExactlyOneCommand) {
    // An argument left over would end the track.
    const Bytes skipped[] = {{0x3C, 0xFF, 0xFF, 0},
                             {0x80, 0xFF, 0xFF, 1},
                             {0x93, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0x95, 0xFF, 0xFF, 0xFF},
                             {0xA0, 0x3C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0xA0, 0xC1, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0xA1, 0xB1, 0xFF, 0xFF},
                             {0xC1, 0xFF},
                             {0xE1, 0xFF, 0xFF},
                             {0xFF}};
    for (const Bytes& command : skipped) {
        Bytes commands = {0xB8, 0, 0, 0, 0xA2, 0xB0, 0, 1, 0};
        // Index 5 is just behind the four bytes of the comparison and the prefix 0xA2, so the
        // inserted command is the one under the condition. -1 does not equal 0, so it has to be
        // passed over with all its arguments, and the assignment behind it still has to run.
        commands.insert(commands.begin() + 5, command.begin(), command.end());
        EXPECT_EQ(Result(commands), 1) << int{command[0]};
    }
}

// Both ends belong to the range, and the bounds may come in either order: an operand of -2 gives
// -2 to 0. Each draw uses a new player, so the test also needs the numbers to differ from one
// player to the next. With three equally likely values, 100 draws practically never miss one.
TEST(Commands, RandomNumbersFillTheirRange) {
    const std::pair<Bytes, std::set<int>> cases[] = {{{0xB6, 0, 2, 0}, {0, 1, 2}},
                                                     {{0xB6, 0, 0xFE, 0xFF}, {-2, -1, 0}},
                                                     {{0xA0, 0xB0, 0, 0xFF, 0xFF, 1, 0}, {-1, 0, 1}}};
    for (const auto& [commands, range] : cases) {
        std::set<int> seen;
        for (int i = 0; i < 100; ++i)
            seen.insert(Result(commands));
        EXPECT_EQ(seen, range);
    }
}

TEST(Commands, SettingsReachTheTrack) {
    Playing playing(Ended({0x81, 0x82, 1,    0xC0, 10,   0xC1, 11,   0xC3, 0xFE, 0xC4, 0x80, 0xC5, 12,   0xC6, 13,
                           0xC7, 0,    0xC9, 16,   0xCA, 15,   0xCB, 16,   0xCC, 2,    0xCD, 17,   0xCF, 18,   0xD0,
                           19,   0xD1, 20,   0xD2, 21,   0xD3, 22,   0xD5, 23,   0xE0, 0,    1,    0xE3, 0,    0xFF}));
    // The references point into playing, which is why it is a named variable here and not a
    // temporary as in Result.
    const Track& t = playing.Ticks(2).track;
    const Modulation& m = t.modulation;
    // Some values change on the way. The program is a number of 7-bit groups: 0x82, 1 is 2 * 128 +
    // 1 = 257. The pan is centred on 64, so 10 becomes -54. The portamento key 16 arrives as 14
    // because the transposition of -2 is set before it, so those two commands must keep their
    // order.
    EXPECT_EQ(
        (std::vector<int>{
            t.program,  t.pan,           t.volume,   t.transpose, t.bend,         t.bendRange, t.priority,
            t.noteWait, t.portamentoKey, m.modDepth, m.modSpeed,  int(m.modType), m.modRange,  t.portamentoTime,
            t.attack,   t.decay,         t.sustain,  t.release,   t.expression,   m.modDelay,  t.sweepPitch}),
        (std::vector<int>{257, -54, 11, -2, -128, 12, 13, 0, 14, 15, 16, 2, 17, 18, 19, 20, 21, 22, 23, 256, -256}));
}

// The endless loop adds 1 and waits one step, so the variable counts steps. The first step falls
// on tick 2 and brings it from -1 to 0, and the other 100 ticks add tempo / 240 each: 25 steps at
// tempo 60, none at 0, and 25,000 at 60000, which still fits in 16 bits.
TEST(Commands, TheTempoSetsTheStepsPerTick) {
    for (const int tempo : {0, 60, 120, 240, 480, 60000}) {
        Playing playing(Bytes{0xE1, u8(tempo), u8(tempo >> 8), 0xD4, 0, 0xB1, 0, 1, 0, 0x80, 1, 0xFC});
        EXPECT_EQ(playing.Ticks(2 + 100).player.GetVariable(0), tempo * 100 / 240) << tempo;
    }
}

TEST(Commands, ARunawayTrackEndsAndItsNotesSoundOn) {
    // The first 0x80 is the wait command, and the others are bytes of its argument that say
    // another follows. Read to its end, the number would be 127 and the track would merely wait,
    // so the test shows that the reading itself is cut off.
    Bytes endlessNumber(400'000, 0x80);
    endlessNumber.insert(endlessNumber.end(), {0x7F, 0x80, 0x7F});
    const Bytes runaways[] = {
        {},
        {0xE1, 0},
        {0x94, 0xFF, 0xFF, 0xFF},
        {0x94, 3, 0, 0},
        {0xD4, 0, 0xD4, 250, 0xD4, 250, 0xFC, 0xFC, 0x80, 1, 0xFC}, // Just under the limit, but in every step.
        endlessNumber};
    // Copied, because a note without an end goes in front of each list. Its three bytes move the
    // commands along, so the jump to 3 lands on itself.
    for (Bytes commands : runaways) {
        commands.insert(commands.begin(), {60, 127, 0});
        Playing playing(commands);
        EXPECT_TRUE(playing.Ticks(10).track.ended) << commands.size();
        // Length 0 means that the note has no end of its own, so the end of its track must not
        // release it.
        EXPECT_EQ(playing.square.state, ChannelState::Sustain);
    }

    // As much work once a beat is within the allowance.
    EXPECT_FALSE(Playing(Bytes{0xD4, 0, 0xD4, 250, 0xD4, 250, 0xFC, 0xFC, 0x80, 48, 0xFC}).Ticks(500).track.ended);
}

TEST(Commands, NotesTakeTheLeastImportantChannel) {
    // Starts the notes one after another and returns the channel each got, or -1 where it was
    // refused. The wave loops from its start, so a channel does not fall free because its wave ran
    // out.
    const auto channelsTaken = [](u16 channelMask, const Region& region, const std::vector<std::array<u8, 2>>& notes) {
        Playing playing(
            {.sequences = {{0xFF}}, .instruments = {region}, .waves = {Pcm16({0, 0}, 0)}, .channelMask = channelMask});
        std::vector<int> taken;
        for (const auto& [priority, velocity] : notes) {
            playing.Ticks(1).track.priority = priority;
            taken.push_back(playing.track.NoteOn(60, velocity, 0));
        }
        return taken;
    };
    const auto equal = [](std::size_t count) { return std::vector<std::array<u8, 2>>(count, {64, 127}); };
    using Taken = std::vector<int>;

    // Recorded waves may use all 16 channels, in this fixed order, and with equal notes the 17th
    // takes over the first one again. Square waves have only channels 8 to 13, so there the
    // seventh note is the one that returns to 8.
    EXPECT_EQ(channelsTaken(0xFFFF, {}, equal(17)), (Taken{4, 5, 6, 7, 2, 0, 3, 1, 8, 9, 10, 11, 14, 12, 15, 13, 4}));
    EXPECT_EQ(channelsTaken(0xFFFF, squareRegion, equal(7)), (Taken{8, 9, 10, 11, 12, 13, 8}));
    EXPECT_EQ(channelsTaken(0x0003, {}, equal(2)), (Taken{0, 1}));
    // The mask leaves channels 0 to 7, but noise can only use 14 and 15. The next two regions name
    // a wave and an archive that the bank does not have, which also ends in a refusal without
    // taking a channel.
    EXPECT_EQ(channelsTaken(0x00FF, noiseRegion, equal(1)), (Taken{-1}));
    EXPECT_EQ(channelsTaken(0xFFFF, {.wave = 1}, equal(1)), (Taken{-1}));
    EXPECT_EQ(channelsTaken(0xFFFF, {.archive = 4}, equal(1)), (Taken{-1}));
    // Refused, then the quieter of two, then the lower priority although it is louder.
    EXPECT_EQ(channelsTaken(0xFFFF, noiseRegion, {{64, 127}, {64, 50}, {63, 127}, {65, 10}, {70, 127}}),
              (Taken{14, 15, -1, 15, 14}));
}

} // namespace
} // namespace kazo::ncsf
