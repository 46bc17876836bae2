// SNSF files and their library chains, the settings, and the one console that a player owns.

#include "fixtures/memory_config.h"
#include "fixtures/psf_builder.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/tone.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/bus/memory.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"
#include "in_kestan/snes_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kazo {
namespace {

using namespace fixtures;
using Track = LoadedTrack<KazoConfig_SNSF, KazoPlayer_SNSF>;

// Checks how an SNSF file and its libraries become one cartridge image and one battery RAM image,
// how stored settings reach the config and the engine, and what a refused second player or a
// failed reload leaves behind. The chain tests write a table of small files into a temporary
// folder, load the first and compare both images. The later tests go through LoadedTrack and look
// at the engine's global settings or at rendered sound. The engine is shared, so one player must
// be gone before the next is built.
constexpr std::size_t cartridgeRoom = (8 << 20) + 512;

// One file to be written. The offset and program are wrapped together by ProgramPiece, while the
// reserved bytes go in as they stand, so a case can hold a malformed area.
struct ChainFile {
    std::string name;
    u32 offset = 0;
    Bytes program{};
    std::string tags{};
    Bytes reserved{};
    u8 version = 0x23;
    bool hasProgram = true;
};

// Bytes laid at their offsets into `size` zeros.
Bytes Laid(std::size_t size, std::initializer_list<std::pair<std::size_t, Bytes>> pieces, u8 fill = 0) {
    Bytes image(size, fill);
    // Later pieces overwrite earlier ones. The copy checks no bounds, so each piece must end
    // within the given size.
    for (const auto& [offset, bytes] : pieces)
        std::ranges::copy(bytes, image.begin() + offset);
    return image;
}

// Battery RAM that no block covers is expected to read 0xFF, not zero.
Bytes Sram(std::initializer_list<std::pair<std::size_t, Bytes>> pieces) {
    return Laid(snes::sramSize, pieces, 0xFF);
}

// An empty sram means that no battery RAM image is expected at all, which differs from Sram({}), a
// full-size image of 0xFF. With maps false, Load must also return false; otherwise just the two
// images are compared.
struct ChainCase {
    const char* what;
    std::vector<ChainFile> files; // The first is played.
    Bytes rom;
    Bytes sram{};
    bool maps = true;
};

std::vector<ChainCase> ChainCases() {
    const Bytes a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
    // Each file of a chain 12 deep puts its depth at that offset; the twelfth is never read, and need not exist.
    std::vector<ChainFile> deep;
    // d11 names d12, which is not written. Following that name would throw, as a missing library
    // does, so the case also proves where the walk stops.
    for (u8 depth = 1; depth <= 11; ++depth)
        deep.push_back({"d" + std::to_string(depth), depth, {depth}, "_lib=d" + std::to_string(depth + 1) + "\n"});
    // The deepest file read, d11, is laid first and makes 11 the base of the others. d10 then
    // lands at 11 + 10 = 21, the last byte of the 22, and d1 at 12.
    Bytes deepImage(22);
    deepImage[11] = 11;
    for (u8 depth = 1; depth <= 10; ++depth)
        deepImage[depth + 11] = depth;

    return {
        {"one file", {{"a", 0, a}}, a},
        {"a piece is placed relative to its library",
         {{"mini", 0x20, b, "_lib=lib\n"}, {"lib", 0x100, a}},
         Laid(0x124, {{0x100, a}, {0x120, b}})},
        {"a piece lengthens the image to its end",
         {{"mini", 0x40, b, "_lib=lib\n"}, {"lib", 0, a}},
         Laid(0x44, {{0, a}, {0x40, b}})},
        {"an empty first area fixes the base",
         {{"mini", 0x10, b, "_lib=lib\n"}, {"lib", 0x200, {}}},
         Laid(0x214, {{0x210, b}})},
        {"the position is masked", {{"a", 0xE0000008, a}}, Laid(0xC, {{8, a}})},
        {"a base and a piece whose sum wraps in 32 bits",
         {{"mini", 0xE0000010, b, "_lib=lib\n"}, {"lib", 0x20000010, a}},
         Laid(0x24, {{0x10, a}, {0x20, b}})},
        {"what lies beyond the cartridge is dropped",
         {{"a", static_cast<u32>(cartridgeRoom - 2), a}},
         Laid(cartridgeRoom, {{cartridgeRoom - 2, {1, 2}}})},
        {"a file's own data overlays its library, and its numbered libraries overlay both",
         {{"main", 0, {9, 9, 9}, "_lib=lib\n_lib2=two\n"}, {"lib", 0, a}, {"two", 2, {7}}},
         {9, 9, 7, 4}},
        {"the numbers end at the first missing one",
         {{"main", 0, a, "_lib2=two\n_lib4=four\n"}, {"two", 0, {8}}, {"four", 0, {6}}},
         {8, 2, 3, 4}},
        {"the eleventh file's library is not followed", deep, deepImage},
        {"a file that names itself is followed to depth 10", {{"self", 0, a, "_lib2=self\n"}}, a},
        {"battery RAM blocks",
         {{"a", 0, a, "_lib=empty\n", SramBlock(0x10, a)}, {"empty", 0, {}, {}, {}, 0x23, false}},
         a,
         Sram({{0x10, a}})},
        {"battery RAM beyond its end, cut at its end, and empty",
         {{"a",
           0,
           a,
           {},
           [&] {
               // This block starts exactly at the end of the RAM, so none of it may be stored.
               Bytes reserved = SramBlock(snes::sramSize, a);
               // The first of these starts two bytes before the end and keeps 5 and 6 of its four
               // bytes. The second has no data and must change nothing at 0x40.
               for (const Bytes& block : {SramBlock(snes::sramSize - 2, b), SramBlock(0x40, {})})
                   reserved.insert(reserved.end(), block.begin(), block.end());
               return reserved;
           }()}},
         a,
         Sram({{snes::sramSize - 2, {5, 6}}})},
        {"blocks of other types are skipped",
         {{"a",
           0,
           a,
           {},
           [&] {
               // A block is a type word, a size word and its data, little-endian. This one has
               // type 1 and size 4, so the walk must step over 8 + 4 bytes to find the battery RAM
               // block behind it.
               Bytes reserved = {1, 0, 0, 0, 4, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
               const Bytes block = SramBlock(0, b);
               reserved.insert(reserved.end(), block.begin(), block.end());
               return reserved;
           }()}},
         a,
         Sram({{0, b}})},
        {"a reserved area of 8 bytes is not walked", {{"a", 0, a, {}, {0, 0, 0, 0, 0, 0, 0, 0}}}, a},
        {"a battery RAM block that runs past its area",
         {{"mini", 0, b, "_lib=lib\n", {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}}, {"lib", 0, a}},
         a,
         Sram({}),
         false},
        {"a library of another format", {{"mini", 0, b, "_lib=lib\n"}, {"lib", 0, a, {}, {}, 0x24}}, {}, {}, false},
    };
}

TEST(SnsfChainTest, FilesAreLaidOverEachOther) {
    for (const ChainCase& test : ChainCases()) {
        SCOPED_TRACE(test.what);
        const TempFolder folder;
        for (const ChainFile& file : test.files) {
            // Without a program the file has no program area at all. That differs from an area
            // with a position and no data, which still fixes the base: with the library at 0x200,
            // a piece at 0x10 goes to 0x210.
            const Bytes program = file.hasProgram ? ProgramPiece(file.offset, file.program) : Bytes{};
            folder.Write(file.name, Psf{file.version, file.reserved, program, file.tags}.Build());
        }
        // The player lives for one round of the loop, which frees the console for the next case.
        KazoPlayer_SNSF player(folder.Path() / test.files[0].name);
        player.SetSampleRate(44100);
        const bool loaded = player.Load();
        if (!test.maps) {
            EXPECT_FALSE(loaded);
        }
        // The images are compared after a failed load too. For the overlong battery RAM block, the
        // ROM must still be the library's bytes alone, so the reserved area is judged before the
        // file's own program is laid.
        EXPECT_TRUE(player.RomImage() == test.rom);
        EXPECT_TRUE(player.SramImage() == test.sram);
    }
}

TEST(SnsfChainTest, AMissingLibraryThrows) {
    const TempFolder folder;
    // Each call builds its own player and destroys it on return or when Load throws, so the second
    // call is not refused.
    const auto load = [](const std::filesystem::path& path) {
        KazoPlayer_SNSF player(path);
        player.SetSampleRate(44100);
        return player.Load();
    };
    EXPECT_THROW(load(folder.Write("a.minisnsf", SnsfFile(Bytes(4), "_lib=missing.snsflib\n"))), std::logic_error);
    // A valid file with neither program nor library is no error: Load just returns false.
    EXPECT_FALSE(load(folder.Write("empty.snsf", Psf{.version = 0x23}.Build())));
}

TEST(SnsfSettingsTest, KeysAreReadAndWritten) {
    struct Case {
        Settings stored;
        bool echo;
        u32 interpolation;
        u32 mutes;
    };
    // Mutes is read as binary digits, highest bit first. At most eight count, so "0000000111"
    // gives 00000001, and reading stops at the first other character, so "101x1" gives 101, or
    // 0x05. A nonzero number such as 7 switches the echo buffer on.
    const Case cases[] = {
        {{}, false, 2, 0},
        {{{"SeparateEchoBuffer", "1"}, {"Interpolation", "4"}, {"Mutes", "1"}}, true, 4, 0x01},
        {{{"SeparateEchoBuffer", "7"}, {"Interpolation", "0"}, {"Mutes", "10000000"}}, true, 0, 0x80},
        {{{"Mutes", "0000000111"}}, false, 2, 0x01},
        {{{"Mutes", "x1"}}, false, 2, 0},
        {{{"Mutes", "101x1"}}, false, 2, 0x05},
        // Each key that holds nothing usable falls back to its own default.
        {{{"SeparateEchoBuffer", "on"}, {"Interpolation", "gaussian"}, {"Mutes", "00000011"}}, false, 2, 0x03},
    };
    for (const Case& test : cases) {
        Settings stored = test.stored;
        KazoConfig_SNSF config(std::make_unique<MemoryConfigIO>(stored));
        config.LoadConfig();
        EXPECT_EQ(config.separateEchoBuffer, test.echo);
        EXPECT_EQ(config.interpolation, test.interpolation);
        EXPECT_EQ(config.mutes, test.mutes);
        EXPECT_EQ(config.sampleRate, 44100u);
    }

    Settings stored;
    // The config writes through to this same map, which is how the checks after SaveConfig see the
    // strings.
    KazoConfig_SNSF config(std::make_unique<MemoryConfigIO>(stored));
    config.separateEchoBuffer = true;
    config.interpolation = 3;
    config.mutes = 0x82;
    config.SaveConfig();
    EXPECT_EQ(stored["SeparateEchoBuffer"], "1");
    EXPECT_EQ(stored["Interpolation"], "3");
    EXPECT_EQ(stored["Mutes"], "10000010");
}

TEST(SnsfSettingsTest, EchoAndInterpolationReachTheEngineBeforeTheLoad) {
    const TempFolder folder;
    const auto file = folder.Write("tone.snsf", SnsfFile(SnesToneCartridge()));
    // Stale values in the global settings, which the load has to replace.
    snes::snesSettings.pal = true;
    snes::snesSettings.dspRate = 12345;
    const Track track(file, {{"SeparateEchoBuffer", "1"}, {"Interpolation", "3"}, {"SampleRate", "32000"}});
    EXPECT_TRUE(snes::snesSettings.separateEchoBuffer);
    EXPECT_EQ(snes::snesSettings.interpolation, 3u);
    EXPECT_EQ(snes::snesSettings.outputRate, 32000u);
    EXPECT_TRUE(snes::snesSettings.syncAudio);
    EXPECT_FALSE(snes::snesSettings.pal);
    EXPECT_FALSE(snes::snesSettings.mute);
    EXPECT_EQ(snes::snesSettings.dspRate, 31950u);
}

TEST(SnsfPlayerTest, ASecondPlayerIsRefusedAndDisturbsNothing) {
    const TempFolder folder;
    const auto file = folder.Write("tone.snsf", SnsfFile(SnesToneCartridge()));
    Track track(file);
    const Sound first = Render(track.player, 20000);
    EXPECT_THROW(Track{file}, std::runtime_error);
    // The bare player throws without a call to Load, so the refusal comes from its constructor.
    EXPECT_THROW(KazoPlayer_SNSF{file}, std::runtime_error);
    Sound both = first;
    const Sound more = Render(track.player, 20000);
    both.insert(both.end(), more.begin(), more.end());
    track.player.Seek(0);
    // One unbroken run of 40,000 frames must equal the two halves rendered around the refusals, so
    // neither failed attempt moved the console on.
    EXPECT_TRUE(Render(track.player, 40000) == both);
}

TEST(SnsfPlayerTest, NothingRunsAfterAReloadHasFailed) {
    const TempFolder folder;
    folder.Write("tone.snsflib", SnsfFile(SnesToneCartridge()));
    Track track(folder.Write("tone.minisnsf", SnsfFile({}, "_lib=tone.snsflib\n")));
    EXPECT_GT(Peak(Render(track.player, 20000)), 8000);

    // Seek(0) reads the chain from disk again, so it meets this library of another format.
    folder.Write("tone.snsflib", Psf{.version = 0x24}.Build());
    EXPECT_THROW(track.player.Seek(0), std::runtime_error);
    // Room for 1,000 stereo frames of 16 bits, filled with a value that shows whether silence is
    // really written.
    Bytes buffer(4000, 0xAA);
    track.player.GenerateSamples(buffer, 0, 1000);
    EXPECT_TRUE(std::ranges::all_of(buffer, [](u8 byte) { return byte == 0; }));
    // Starts nonzero, so the zero checked below must have been stored by the call.
    unsigned written = 1;
    Sound sound(2000);
    EXPECT_TRUE(track.player.FillBuffer(sound, written));
    EXPECT_EQ(written, 0u);
}

} // namespace
} // namespace kazo
