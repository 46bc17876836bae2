/*
 * Checks how ByteReader reads and where it refuses to, and checks the DS sound tables by their
 * sums.
 */
#include "common/byte_reader.h"
#include "common/ds_sound_tables.h"

#include <numeric>

#include <gtest/gtest.h>

namespace kazo {
namespace {

TEST(ByteReader, ReadsLittleEndianAndNeverLeavesItsBytes) {
    const u8 bytes[] = {0x01, 0x02, 0x03, 0xFE, 0xFF};
    ByteReader reader(bytes);
    reader.Skip(1);
    EXPECT_EQ(reader.Read<u16>(), 0x0302);
    // Two bytes are left here. The three refused calls must not move the position, or the last
    // read would not find 0xFFFE, which is -2. Cut to 32 bits, the skip would be 0 and pass.
    EXPECT_THROW(reader.Read<u32>(), std::runtime_error);
    EXPECT_THROW(reader.Skip(u64{1} << 32), std::runtime_error);
    EXPECT_THROW(reader.Seek(6), std::runtime_error);
    EXPECT_EQ(reader.Read<s16>(), -2);
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(DsSoundTables, AddUpAsTheBiosTablesDo) {
    EXPECT_EQ(std::accumulate(pitchTable.begin(), pitchTable.end(), 0), 22'248'808);
    EXPECT_EQ(std::accumulate(volumeTable.begin(), volumeTable.end(), 0), 30'610);
}

} // namespace
} // namespace kazo
