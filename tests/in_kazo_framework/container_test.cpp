// The PSF container and its tags, as they are on disk.

#include "fixtures/loop_format.h"
#include "fixtures/temp_folder.h"
#include "in_kazo_framework/kazo_file.h"

#include <cmath>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <zlib.h>

namespace kazo {
namespace {

using fixtures::loopContainer;
using fixtures::Psf;
using Lines = std::vector<std::string>;

// A container around bytes that are already compressed, or that pretend to be.
Bytes RawContainer(u32 reservedSize, u32 compressedSize, const Bytes& rest = {}) {
    // The header is 16 bytes: signature and version, the two sizes, and the word where PSF keeps a
    // CRC-32. That one stays 0, so reading these files does not depend on a matching checksum.
    Bytes file = {'P', 'S', 'F', loopContainer.version};
    appendLE<u32>(file, reservedSize);
    appendLE<u32>(file, compressedSize);
    appendLE<u32>(file, 0);
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

Bytes Compress(const Bytes& program) {
    // compressBound gives the most that the result can need. compress then replaces it with the
    // true size, to which the buffer is cut.
    uLongf size = compressBound(program.size());
    Bytes compressed(size);
    compress(compressed.data(), &size, program.data(), program.size());
    compressed.resize(size);
    return compressed;
}

// A loop program whose header announces `announced` bytes and that holds `held`.
Bytes LoopProgram(u32 announced, std::size_t held) {
    // The header is two words, 8 bytes, with the announced size in the second. The two sizes are
    // separate so that a test can make them disagree.
    Bytes program;
    appendLE<u32>(program, 0);
    appendLE<u32>(program, announced);
    for (std::size_t i = 0; i < held; ++i)
        program.push_back(static_cast<u8>(i + 1));
    return program;
}

class Container : public testing::Test {
protected:
    // The constructor of KazoFile already parses the file, so making one is enough for ErrorOf to
    // catch what is wrong with it.
    KazoFile Read(const Bytes& bytes) const { return KazoFile(folder.Write("a.loop", bytes), loopContainer.layout); }

    std::string ErrorOf(const Bytes& bytes) const {
        try {
            Read(bytes);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    const fixtures::TempFolder folder;
};

TEST_F(Container, RefusesWhatIsMalformedBeforeItAllocates) {
    // The broken file announces half of the compressed bytes and is cut to just that. Its sizes
    // agree, so only the decompression can notice that the stream stops early. Subtracting the
    // half, rather than halving again, stays right for odd sizes: of 101 bytes, 50 are kept and 51
    // dropped.
    const Bytes compressed = Compress(LoopProgram(100, 100));
    Bytes broken = RawContainer(0, static_cast<u32>(compressed.size() / 2), compressed);
    broken.resize(broken.size() - (compressed.size() - compressed.size() / 2));

    // Both wrapping cases are files of 32 bytes. With the header, the first sum is 16 + 0xFFFFFFF0
    // + 0x20, which wraps to 32, and the second wraps to 16, so a check in 32 bits would let both
    // through. The last case announces one byte more than 512 MiB but holds none, so it has to be
    // refused by its header alone.
    const std::pair<Bytes, std::string> cases[] = {
        {{'P', 'S', 'F'}, "File is too small."},
        {Bytes(16, 'X'), "Not a PSF file."},
        {{'P', 'S', 'F', 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}, "File is too small."},
        // Each sum wraps to a size that the file has, in 32 bits.
        {RawContainer(0xFFFF'FFF0, 0x20, Bytes(16)), "File is too small."},
        {RawContainer(0x8000'0000, 0x8000'0000, Bytes(16)), "File is too small."},
        {RawContainer(0, 0, {'[', 'T', 'A', 'G', ']'}), ""},
        {RawContainer(0, static_cast<u32>(compressed.size()), compressed), ""},
        {broken, "The program is corrupt."},
        {RawContainer(0, 5, {1, 2, 3, 4, 5}), "The program is corrupt."},
        {Psf{.program = LoopProgram(0x2000'0001, 0)}.Build(), "The program is too large."},
    };
    for (const auto& [bytes, error] : cases)
        EXPECT_EQ(ErrorOf(bytes), error) << bytes.size();
    EXPECT_THROW(KazoFile(folder.Path() / "missing.loop"), std::logic_error);
}

TEST_F(Container, AProgramKeepsItsAnnouncedSize) {
    // Both are 18 bytes with their header. The first announces 4 bytes, so 8 + 4 = 12 are kept.
    // The second announces 20, so it grows to 28 and the 10 bytes it lacks are zeros.
    const Bytes longer = LoopProgram(4, 10), shorter = LoopProgram(20, 10);
    EXPECT_EQ(Read(Psf{.program = longer}.Build()).GetProgramSection(), Bytes(longer.begin(), longer.begin() + 12));

    Bytes filled = shorter;
    filled.resize(28);
    const KazoFile file = Read(Psf{.reserved = {9, 8}, .program = shorter}.Build());
    EXPECT_EQ(file.GetProgramSection(), filled);
    EXPECT_EQ(file.GetReservedSection(), (Bytes{9, 8}));
}

TEST(TagList, SplitsAtTheFirstEqualsSignAndKeepsTheLastLine) {
    // Names and values lose the blanks around them, and a name that comes again in any case adds a
    // line to the first one's value. A line without a name, an equals sign or a value is dropped.
    // A value of one space is kept, though, as an empty one, and that is how an empty line within
    // a longer value can be stored.
    const std::pair<std::string, Lines> cases[] = {
        {"a=b=c\n", {"a=b=c"}},
        {"title=no newline", {"title=no newline"}},
        {" name \t= value \r\n", {"name=value"}},
        {"Comment=x\nCOMMENT=y\n", {"Comment=x\ny"}},
        {"=x\nx=\ny= \nplain\n", {"y="}},
        {"a=1\n\nb=2", {"a=1", "b=2"}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(TagList::Parse(text).GetTagLines(), lines) << text;

    const TagList tags = TagList::Parse("Title=A\ntitle=B\n");
    EXPECT_EQ(tags.Get("TITLE"), "A\nB");
    EXPECT_EQ(tags.Serialize(), "Title=A\nTitle=B\n");
}

TEST_F(Container, FindsTagsOnlyBehindTheirMarker) {
    const Bytes program = Compress(LoopProgram(0, 0));
    // The tail comes straight after the compressed program, where the marker is looked for. A
    // marker that is cut short or in small letters means no tags, not an error.
    const auto tagsOf = [&](const std::string& tail) {
        Bytes bytes = RawContainer(0, static_cast<u32>(program.size()), program);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return Read(bytes).GetTagList().GetTagLines();
    };
    EXPECT_EQ(tagsOf("[TAG]a=1"), Lines{"a=1"});
    EXPECT_EQ(tagsOf("[TAG"), Lines{});
    EXPECT_EQ(tagsOf("[tag]a=1"), Lines{});
}

TEST_F(Container, SavingKeepsTheAreasAndEveryTag) {
    const Bytes original =
        Psf{.reserved = {1, 2, 3}, .program = LoopProgram(3, 3), .tags = "Title=Old\ncomment=a=b"}.Build();
    const auto path = folder.Write("a.loop", original);
    KazoFile file(path);
    // The name is found whatever its case, and the tag keeps its old spelling and place in the
    // file.
    file.SetTagValue("title", "New");
    // The empty middle line is written with a space after its equals sign, since reading would
    // drop it otherwise.
    file.SetTagValue("lines", "one\n\nthree");
    // None of these names could be read back: blanks are trimmed away, an equals sign would end
    // the name early, and a line break would split the tag.
    for (const char* name : {"", " ", "a=b", "a\nb"})
        EXPECT_THROW(file.SetTagValue(name, "x"), std::invalid_argument) << name;
    file.SaveFile();

    const Bytes saved = fixtures::ReadBytes(path);
    // All that comes before the marker, found by taking off the length of the tag text. The
    // literal has to match the tags given above.
    const std::size_t areas = original.size() - std::string_view("[TAG]Title=Old\ncomment=a=b").size();
    ASSERT_GT(saved.size(), areas);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + areas, saved.begin()));
    EXPECT_EQ(std::string(saved.begin() + areas, saved.end()),
              "[TAG]Title=New\ncomment=a=b\nlines=one\nlines= \nlines=three\n");
    EXPECT_EQ(KazoFile(path, loopContainer.layout).GetTagValue("LINES"), "one\n\nthree");
}

TEST_F(Container, AFailedSaveLeavesTheOldFileWhole) {
    const Bytes original = Psf{.program = LoopProgram(0, 0), .tags = "title=Old\n"}.Build();
    const auto path = folder.Write("alone/a.loop", original);
    KazoFile file(path);
    file.SetTagValue("title", "New");
    chmod(path.c_str(), 0444);
    EXPECT_THROW(file.SaveFile(), std::ios_base::failure);
    EXPECT_EQ(fixtures::ReadBytes(path), original);
    // The file has this folder to itself, so a count of 1 shows that the failed save left nothing
    // else behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST_F(Container, VolumeComesFromReplayGainOrTheVolumeTag) {
    struct Case {
        VolumeType volumeType;
        PeakType peakType;
        std::string tags;
        double volume;
    };
    // As factors these are about 0.5 and 2.
    const double minus6 = std::pow(10.0, -6.02 / 20), plus6 = std::pow(10.0, 6.02 / 20);
    // A gain is held down so that gain times peak stays within 1. With a peak of 1.2, a factor of
    // 0.5 gives 0.6 and passes, while 2 would give 2.4 and becomes 1 / 1.2. Where the album's tags
    // are missing the track's are used, and without a usable gain the volume tag counts, or else
    // 1.
    const Case cases[] = {
        {VolumeType::Album, PeakType::Track, "replaygain_track_gain=-6.02\nreplaygain_track_peak=1.2", minus6},
        {VolumeType::Album, PeakType::Track, "replaygain_track_gain=+6.02 dB\nreplaygain_track_peak=1.2", 1 / 1.2},
        {VolumeType::Album, PeakType::Disabled, "replaygain_track_gain=6.02\nreplaygain_track_peak=1.2", plus6},
        {VolumeType::Album, PeakType::Album,
         "replaygain_album_gain=6.02\nreplaygain_album_peak=2\nreplaygain_track_gain=0", 0.5},
        {VolumeType::Track, PeakType::Album, "replaygain_album_gain=-6.02\nreplaygain_track_gain=6.02", plus6},
        {VolumeType::Track, PeakType::Album, "volume=0.5\nreplaygain_track_peak=4", 0.5},
        {VolumeType::VolumeTag, PeakType::Track, "volume=3\nreplaygain_track_gain=6", 3},
        {VolumeType::Disabled, PeakType::Track, "volume=3\nreplaygain_track_gain=6", 1},
        // What is not finite, and a peak that is not positive, are as if absent.
        {VolumeType::Track, PeakType::Track, "replaygain_track_gain=inf\nvolume=0.25", 0.25},
        {VolumeType::Track, PeakType::Track, "replaygain_track_gain=nan", 1},
        {VolumeType::Track, PeakType::Track, "replaygain_track_gain=6.02\nreplaygain_track_peak=0", plus6},
        {VolumeType::Track, PeakType::Track, "replaygain_track_gain=6.02\nreplaygain_track_peak=-2", plus6},
    };
    for (const auto& [volumeType, peakType, tags, volume] : cases) {
        const KazoFile file(folder.Write("a.loop", Psf{.tags = tags}.Build()));
        EXPECT_NEAR(file.GetVolume(volumeType, peakType), volume, 1e-9) << tags;
    }
    // A volume tag that is no number throws, unlike a gain of nan, which counts as absent.
    const KazoFile loud(folder.Write("a.loop", Psf{.tags = "volume=loud"}.Build()));
    EXPECT_THROW(loud.GetVolume(VolumeType::Track, PeakType::Track), std::invalid_argument);
}

TEST_F(Container, LengthFadeAndNumbersFallBackAsTheirTagsSay) {
    // A length of 0 gives way to the fallback, but an unreadable fade becomes 0. GetTagValueAsInt
    // reads the leading digits, so 12ab is 12, and it throws if there are none. Its fallback
    // serves for a missing tag only.
    const KazoFile file(
        folder.Write("a.loop", Psf{.tags = "length=0\nfade=abc\nminus=-1\nmixed=12ab\nword=ab"}.Build()));
    EXPECT_EQ(file.GetLengthMS(7), 7u);
    EXPECT_EQ(file.GetFadeMS(7), 0u);
    EXPECT_EQ(file.GetTagValueAsInt("minus", 5), -1);
    EXPECT_EQ(file.GetTagValueAsInt("mixed", 5), 12);
    EXPECT_EQ(file.GetTagValueAsInt("missing", 5), 5);
    EXPECT_THROW(file.GetTagValueAsInt("word", 5), std::invalid_argument);
    const KazoFile bare(folder.Write("b.loop", Psf{}.Build()));
    EXPECT_EQ(bare.GetLengthMS(7), 7u);
    EXPECT_EQ(bare.GetFadeMS(7), 7u);
}

} // namespace
} // namespace kazo
