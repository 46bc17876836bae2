/*
 * Checks how an SDAT archive is loaded, both whole and damaged. Most tests start from the small
 * archive of Small, build its image, overwrite single words with Patched, and load the result
 * through LoadArchive or Failure. Damage to the structure has to end in a particular message,
 * while damage to a single instrument or wave must cost only that one. Other tests cover memory
 * use, the mapping of keys to regions and the decoding of waves. Offsets count from the
 * four-letter name of a block, so they depend on the layout that the builder writes.
 */
#include "playing.h"

#include <gtest/gtest.h>

namespace kazo::ncsf {
namespace {

using namespace fixtures;

// Offsets into an SBNK or SWAR.
constexpr std::size_t tableCount = 56;
// One word for each instrument or wave follows the count, so entry i is at table + 4 * i.
constexpr std::size_t table = 60;

// Sequence 1 is empty and counts as absent, which gives the tests a gap between two sequences that
// can be played.
Sdat Small() {
    return {.sequences = {{0xFF}, {}, {0x80, 1, 0xFF}},
            .instruments = {Region{}, Region{.wave = 1}},
            .waves = {Pcm16({1, 2}), Pcm16({3, 4})}};
}

// Returns the size of the image if the name does not occur. Patched then fails in at() and does
// not write past the end.
std::size_t Find(const Bytes& image, std::string_view name) {
    return std::search(image.begin(), image.end(), name.begin(), name.end()) - image.begin();
}

// Changes its own copy, so each case starts from an undamaged image.
Bytes Patched(Bytes image, std::string_view block, std::size_t offset, u32 word) {
    storeLE<u32>(&image.at(Find(image, block) + offset), word);
    return image;
}

// An empty result means that the archive loaded, which some cases expect.
std::string Failure(const Bytes& image, u32 sequenceNumber = 0) {
    try {
        LoadArchive(image, sequenceNumber);
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(Sdat, LoadsTheChosenSequenceAndFillsInDefaults) {
    Sdat archive = Small();
    archive.volume = 0;
    archive.channelMask = 0;
    // The word at 16 is the offset of the SYMB block. With 0 there is no such block, and the
    // archive still has to load, as names are not needed to play it. The volume and channel mask
    // of 0 are replaced by full volume and all 16 channels.
    const SDAT sdat = LoadArchive(Patched(archive.Build(), "SDAT", 16, 0), 2);
    EXPECT_EQ(sdat.sequence->data, archive.sequences[2]);
    EXPECT_EQ(sdat.sequence->info.volume, 127);
    EXPECT_EQ(sdat.playerInfo.channelMask, 0xFFFF);
    EXPECT_EQ(sdat.waveArchives[0]->waves.size(), 2u);
    EXPECT_FALSE(sdat.waveArchives[1]);

    EXPECT_THROW(LoadArchive(archive.Build(), 1), std::range_error);
    EXPECT_EQ(Failure(archive.Build(), 0xFFFFFFFF), "SSEQ of 4294967295 is not found");
}

TEST(Sdat, SaysWhatIsWrongWithAnArchive) {
    const char* const cutShort = "Unexpected end of data.";
    const struct {
        const char* block;
        std::size_t offset;
        // Several counts are chosen to wrap if their size in bytes is worked out in 32 bits.
        // 0x40000001 entries of 4 bytes would come to 4, 0x40000000 to 0, and 0x10000001 file
        // records of 16 bytes to 16. Such a count would seem to fit, so the check must not
        // overflow.
        u32 word;
        const char* message;
    } cases[] = {
        {"SDAT", 4, 0, "NDS Standard Header for SDAT invalid"},
        {"SDAT", 24, 0, "SDAT INFO Section invalid"},
        {"SDAT", 32, 0xFFFFFFF0, cutShort},
        {"SYMB", 0, 0, "SDAT SYMB Section invalid"},
        {"SYMB", 44, 0xFFFFFFF0, ""}, // A damaged name.
        {"INFO", 8, 0, "No SSEQ records found in SDAT"},
        {"INFO", 40, 0x40000001, cutShort},
        {"INFO", 16, 0, "NDS Standard Header for SBNK invalid"}, // Without a record, the bank is file 0.
        {"INFO", 24, 0, ""},                                     // No players.
        {"FAT ", 0, 0x00544146, "SDAT FAT Section invalid"},
        {"FAT ", 8, 0x10000001, cutShort},
        {"FAT ", 8, 4, "File 4 is not in the SDAT"},
        {"SSEQ", 16, 0, "SSEQ DATA structure invalid"},
        {"SSEQ", 20, 11, "SSEQ DATA structure invalid"},
        {"SSEQ", 20, 0x7FFFFFFF, cutShort},
        {"SBNK", 16, 0, "SBNK DATA structure invalid"},
        {"SBNK", tableCount, 0x40000000, cutShort},
        {"SWAR", 0, 0, "NDS Standard Header for SWAR invalid"},
        {"SWAR", tableCount, 0x40000000, cutShort},
    };
    for (const auto& [block, offset, word, message] : cases)
        EXPECT_EQ(Failure(Patched(Small().Build(), block, offset, word)), message) << block << " + " << offset;
}

TEST(Sdat, ADamagedInstrumentOrWaveIsAbsentAndSparesTheOthers) {
    // The low byte keeps the type at 1, and the bytes above it give an offset of 0xFFFF, far
    // behind the end of this small bank.
    const SDAT badInstrument = LoadArchive(Patched(Small().Build(), "SBNK", table, 0xFFFF01));
    EXPECT_FALSE(badInstrument.bank->instruments[0].FindRegion(60));
    EXPECT_TRUE(badInstrument.bank->instruments[1].FindRegion(60));

    // The two table entries take 8 bytes, and the first wave begins behind them. Its first byte is
    // the format, for which 3 is not valid, and its length in words is at 8. There 0x40000001
    // words would wrap to 4 bytes, exactly what the wave really has.
    constexpr std::size_t firstWave = table + 8;
    const std::pair<std::size_t, u32> damages[] = {
        {table, 0}, {table, 0xFFFFFFFF}, {firstWave, 3}, {firstWave + 8, 0x40000001}};
    for (const auto& [offset, word] : damages) {
        const SDAT sdat = LoadArchive(Patched(Small().Build(), "SWAR", offset, word));
        EXPECT_FALSE(sdat.bank->FindWave({.wave = 0})) << offset;
        EXPECT_TRUE(sdat.bank->FindWave({.wave = 1})) << offset;
    }
}

TEST(Sdat, RecordsThatPointAtTheSameBytesDoNotMultiplyMemory) {
    constexpr u32 count = 5000;
    // Each word of its data begins another wave, of 16,385 words.
    Wave large;
    for (int i = 0; i < 30'000; ++i)
        appendLE<u32>(large.data, 0x4001);
    Sdat archive = Small();
    archive.waves.assign(count, Pcm16({0, 0}));
    archive.waves[0] = large;
    archive.instruments.assign(count, Region{});
    // All the other table entries are pointed at this set below. Loaded 5,000 times it would make
    // 1,275,000 regions out of a few bytes each, so loading has to stop well before the last
    // instrument.
    archive.instruments[0] = Instrument::DrumSet(0, std::vector<Region>(255));

    // With stride 0 all wave entries name the same record, which can be shared. With stride 4 each
    // names a different one that overlaps its neighbours, so sharing does not help and the total
    // has to be limited.
    for (const u32 stride : {0, 4}) {
        Bytes image = archive.Build();
        u8* const waves = &image[Find(image, "SWAR") + table];
        u8* const instruments = &image[Find(image, "SBNK") + table];
        for (u32 i = 1; i < count; ++i) {
            // The header of a wave takes three words, so i = 1 gives 4 * 3 = 12, the first word of
            // its data, and each further entry begins one word later. Read in full, these waves
            // would hold about 164 million samples.
            storeLE<u32>(waves + 4 * i, loadLE<u32>(waves) + stride * (i + 2));
            storeLE<u32>(instruments + 4 * i, loadLE<u32>(instruments));
        }

        const SDAT sdat = LoadArchive(image);
        std::size_t samples = 0;
        // Divides each wave among the entries that share it, so that it counts once: 60,000
        // samples held by 5,000 entries add 12 for each. The loop binds by reference, as a copied
        // pointer would raise the use count.
        for (const auto& [number, wave] : sdat.waveArchives[0]->waves)
            samples += wave->samples.size() / wave.use_count();
        EXPECT_LT(samples, 10 * image.size());
        EXPECT_LT(sdat.bank->instruments.size(), count / 2);
        if (stride == 0) {
            EXPECT_EQ(sdat.waveArchives[0]->waves.size(), count);
        }
    }
}

TEST(Sdat, InstrumentsMapKeysToRegions) {
    Sdat archive = Small();
    archive.instruments = {Instrument::DrumSet(36, {{.wave = 1}, {.wave = 2}, {.wave = 3}}),
                           Instrument::KeySplit({40, 80}, {{.wave = 4}, {.wave = 5}}), Region{.wave = 6},
                           Instrument::DrumSet(0, std::vector<Region>(256)), Region{.type = 0}};
    const SDAT sdat = LoadArchive(archive.Build());

    constexpr int none = -1;
    // A drum set that starts at 36 with three regions covers 36 to 38. In a key split each number
    // is the last key of its region, so 40 still belongs to the first and 41 to the second. A
    // plain region answers to any key, even 200. The set of 256 regions and the region of type 0
    // give nothing at all.
    const std::array<int, 3> cases[] = {{0, 35, none}, {0, 36, 1},    {0, 38, 3},   {0, 39, none},
                                        {1, 0, 4},     {1, 40, 4},    {1, 41, 5},   {1, 81, none},
                                        {2, 200, 6},   {3, 60, none}, {4, 60, none}};
    for (const auto& [program, key, wave] : cases) {
        const BankRegion* region = sdat.bank->instruments[program].FindRegion(key);
        EXPECT_EQ(region ? region->wave : none, wave) << program << ", " << key;
    }
}

TEST(Sdat, WavesBecome16BitSamples) {
    // From -100 at step 7: the codes 7, 7, 15, 0, 8, 4, 1 and 2, worked out by hand.
    const Bytes adpcm = {0x9C, 0xFF, 0, 0, 0x77, 0x0F, 0x48, 0x21};
    // The low half of each byte comes first: 0x0F holds 15, then 0. At step 7 the code 7 adds 0 +
    // 1 + 3 + 7 = 11, so -100 becomes -89. The next step is 16, which adds 30 and gives -59.
    const Samples decoded = {-89, -59, -122, -113, -121, -54, -27, 14};
    const struct {
        Wave wave;
        Samples samples;
        // Counted in samples, while the record counts words: one word is 4 samples of 8 bits or 2
        // of 16. In ADPCM the first word holds the starting state and no samples, so word 2 is
        // sample 8, and words 0 and 1 both mean 0.
        u32 loopStart;
    } cases[] = {
        {{.format = 0, .loopStartWords = 1, .data = {0x80, 0x7F, 1, 0}}, {-32768, 32512, 256, 0}, 4},
        {{.format = 1, .loopStartWords = 1, .data = {1, 2, 0xFE, 0xFF, 3, 0, 4, 0}}, {0x201, -2, 3, 4}, 2},
        {{.format = 2, .loopStartWords = 0, .data = adpcm}, decoded, 0},
        {{.format = 2, .loopStartWords = 1, .data = adpcm}, decoded, 0},
        {{.format = 2, .loopStartWords = 2, .data = adpcm}, decoded, 8},
        {{.format = 2, .data = {0, 0, 200, 0, 0x77, 0xFF, 0xFF, 0xFF}},
         {32767, 32767, -28669, -32768, -32768, -32768, -32768, -32768},
         0},
    };
    // The last case starts from a step index of 200, which has to be held at the table's end, 88.
    // The step is then 32767 and a code of 7 or 15 moves by 61,436. The sample stops at 32767,
    // falls to -28669, and then stays at -32768.
    for (const auto& [wave, samples, loopStart] : cases) {
        const Bytes record = wave.Build();
        ByteReader reader(record);
        SWAV swav;
        swav.Read(reader);
        EXPECT_EQ(swav.samples, samples);
        EXPECT_EQ(swav.loopStart, loopStart);
        // The loop runs from its start to the end of the wave, so the two always add up to the
        // number of samples.
        EXPECT_EQ(swav.loopLength, samples.size() - loopStart);
    }
}

} // namespace
} // namespace kazo::ncsf
