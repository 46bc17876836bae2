// Times, numbers and titles, as tags and settings spell them.

#include "in_kazo_framework/tag_list.h"
#include "in_kazo_framework/text.h"
#include "in_kazo_framework/title_format.h"

#include <gtest/gtest.h>

namespace kazo {
namespace {

// Checks the conversions between text and values with tables of input and expected result: times
// to milliseconds and back, numbers with stray text around them, and title patterns filled from
// tags. Unusable times come back as 0, while an unusable number comes back empty, so callers can
// tell it from a real zero.
TEST(Text, TimesReadAsTheySay) {
    // Fractions round to the nearest millisecond, so 59.9995 becomes 60,000. Only the last field
    // keeps its fraction: "1.5:00" is one minute. The largest time is 4,294,967,295 ms, and one
    // more gives 0.
    const std::pair<std::string, u32> cases[] = {
        {"5", 5000},
        {"1:55", 115'000},
        {"1:05.5", 65'500},
        {"1:05,5", 65'500},
        {"0.0015", 2},
        {"1:00:00", 3'600'000},
        {"1:", 60'000},
        {":30", 30'000},
        {"1.5:00", 60'000},
        {"59.9995", 60'000},
        {"1.2.3", 1200},
        {"", 0},
        {"-5", 0},
        {" 5", 0},
        {"1:2:3:4", 0},
        {"abc", 0},
        {".5:00", 0},
        {"1193:02:47.295", 4'294'967'295u},
        {"1193:02:47.296", 0},
    };
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(TimeStringToMs(text), ms) << text;
}

TEST(Text, TimesAreWrittenShortAndReadBack) {
    const std::pair<u32, std::string> cases[] = {
        {0, "0"},
        {1500, "1.5"},
        {59'999, "59.999"},
        {60'000, "1:00"},
        {65'500, "1:05.5"},
        {115'000, "1:55"},
        {3'600'000, "1:00:00"},
        {3'661'500, "1:01:01.5"},
        {4'294'967'295u, "1193:02:47.295"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(MsToTimeString(ms), text) << ms;
        EXPECT_EQ(TimeStringToMs(text), ms) << text;
    }
}

TEST(Text, NumbersIgnoreTheLocaleAndWhatFollows) {
    EXPECT_EQ(ParseNumber<double>("+1.5 dB"), 1.5);
    EXPECT_EQ(ParseNumber<double>("  -2.25"), -2.25);
    EXPECT_EQ(ParseNumber<int>("12ab"), 12);
    EXPECT_FALSE(ParseNumber<double>("+-1"));
    EXPECT_FALSE(ParseNumber<double>("dB"));
    // A negative text is refused for an unsigned type, not wrapped round.
    EXPECT_FALSE(ParseNumber<u32>("-1"));
    EXPECT_FALSE(ParseNumber<int>("99999999999"));
    EXPECT_EQ(FormatFixed(0.5), "0.500000");
}

TEST(Text, TitlesKeepASectionOnlyIfOneOfItsOwnTagsIsThere) {
    // The blank value of the last tag counts as missing.
    const TagList tags = TagList::Parse("game=G\ntrack=3\ntitle=T\nempty= \n");
    const TagList withDisc = TagList::Parse("game=G\ntrack=3\ntitle=T\ndisc=1\n");
    // Without a disc the inner section vanishes, but the outer one stays for its track, giving " -
    // 3". With a disc and no track the outer section goes and takes the inner one along.
    const std::string standard = "%game%[ - [%disc%.]%track%] - %title%";
    // Ten sections, one inside the other: the brackets of the tenth are text of the ninth.
    std::string tenDeep;
    // Each pass wraps the previous text, so every level has a title tag of its own and none is
    // dropped for lack of one.
    for (int depth = 0; depth < 10; ++depth)
        tenDeep = "[%title%" + tenDeep + "]";
    const std::tuple<TagList, std::string, std::string> cases[] = {
        {tags, standard, "G - 3 - T"},
        {withDisc, standard, "G - 1.3 - T"},
        {TagList::Parse("game=G\ntitle=T\ndisc=1"), standard, "G - T"},
        {TagList::Parse("track=3\ntitle=T"), standard, "??? - 3 - T"},
        {tags, "", ""},
        {TagList(), "%game% - %title%", "??? - ???"},
        {tags, "50%", "50"},
        {tags, "a]b", "a]b"},
        {tags, "[%artist% - ]%title%", "T"},
        {tags, "[%empty% - ]%title%", "T"},
        {tags, "%%", "???"},
        {tags, "[x[%title%]y]", ""},
        {tags, tenDeep, "TTTTTTTTT[T]"},
        {tags, "[%title%", ""},
    };
    for (const auto& [tagList, format, title] : cases)
        EXPECT_EQ(FormatTitle(tagList, format), title) << format;
}

} // namespace
} // namespace kazo
