// The interpolation tables, computed from their formulas, against the checks of the published values; and the boot
// ROM.

#include "in_kestan/apu/sdsp.h"
#include "in_kestan/apu/spc700.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>

namespace kazo::snes {
namespace {

// Over the values as little-endian 16-bit words.
template <std::size_t size>
u32 crc(const std::array<s16, size>& table) {
    // crc32 counts bytes, hence twice the number of entries. It hashes the table as it lies in
    // memory, so the expected sums hold on a little-endian host.
    return static_cast<u32>(crc32(0, reinterpret_cast<const Bytef*>(table.data()), static_cast<uInt>(size * 2)));
}

TEST(SDspTables, GaussianHasThePublishedSumChecksumAndShape) {
    const auto& g = sdsp_gaussTable;
    EXPECT_EQ(std::accumulate(g.begin(), g.end(), 0), 262146);
    EXPECT_EQ(crc(g), 0x84E6047Au);
    // With the sortedness check below, these two lines fix index 16 as the first positive entry.
    EXPECT_EQ(g[15], 0);
    EXPECT_GT(g[16], 0);
    EXPECT_EQ((std::array{g[256], g[257], g[258], g[259]}), (std::array<s16, 4>{374, 378, 381, 385}));
    EXPECT_EQ(g[511], 1305);
    EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
}

TEST(SDspTables, SincHasThePublishedRowsAndChecksum) {
    const auto& s = sdsp_sincTable;
    const auto row = [&](int r) {
        std::array<s16, 8> taps{};
        std::copy_n(&s[8 * r], 8, taps.begin());
        return taps;
    };
    EXPECT_EQ(row(0), (std::array<s16, 8>{39, -315, 666, 15642, 666, -315, 39, -38}));
    EXPECT_EQ(row(128), (std::array<s16, 8>{0, 363, -2070, 9898, 9898, -2070, 363, 0}));
    // Rows mirror about row 128: r = 0 compares row 255 with row 1 reversed, and r = 127 compares
    // row 128 with itself. Row 0 has no partner. Row 255 misses the sum check but has row 1's
    // taps.
    for (int r = 0; r < 255; ++r) {
        auto reversed = row(r + 1);
        std::reverse(reversed.begin(), reversed.end());
        ASSERT_EQ(row(255 - r), reversed) << "row " << r;
        const auto taps = row(r);
        EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0), 16384, 4) << "row " << r;
    }
    EXPECT_EQ(crc(s), 0xB384F0C1u);
}

TEST(SDspTables, CubicFollowsTheCatmullRomWeights) {
    // Two runs of 257 weights, one from index 0 and one from 257, each with both ends t = 0 and t
    // = 1. At t = 0.5 the formulas below give 1024 * -0.125 = -128 and 1024 * 1.125 = 1152, the
    // values at 128 and 385.
    const auto& c = sdsp_cubicTable;
    EXPECT_EQ((std::array{c[0], c[1], c[2], c[3]}), (std::array<s16, 4>{0, -4, -8, -12}));
    EXPECT_EQ((std::array{c[257], c[258], c[259], c[260]}), (std::array<s16, 4>{2048, 2048, 2048, 2048}));
    EXPECT_EQ(c[256], 0);
    EXPECT_EQ(c[513], 0);
    EXPECT_EQ(c[128], -128);
    EXPECT_EQ(c[385], 1152);
    for (int o = 0; o <= 256; ++o) {
        const double t = o / 256.0;
        EXPECT_NEAR(c[o], 1024 * (-t * t * t + 2 * t * t - t), 1) << o;
        EXPECT_NEAR(c[257 + o], 1024 * (3 * t * t * t - 5 * t * t + 2), 1) << o;
    }
}

TEST(Spc700BootRom, HasThePublishedChecksumAndResetVector) {
    EXPECT_EQ(crc32(0, spc700_bootRom.data(), 64), 0x44BB3A40u);
    // The last two bytes are the vector, low byte first.
    EXPECT_EQ(spc700_bootRom[62] | spc700_bootRom[63] << 8, 0xFFC0);
}

} // namespace
} // namespace kazo::snes
