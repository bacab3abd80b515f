// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/checksum.h"

#include <gtest/gtest.h>

#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Blank_state;

// Damages bytes of a blank image and checks that KS_kd repairs the checksum table, returns the
// number of sectors whose entry was wrong and touches nothing else. The table holds two equal
// bytes per sector, the low byte of the sum of the sector's 128 bytes, so a sector counts once
// even if both differ.
struct Damage_case {
  const char* what;
  std::vector<std::pair<int32_t, uint8_t>> writes;  // offset, value
  int32_t expected;
};

TEST(KS_kd, CountsEachRepairedSectorOnce) {
  // Sector n has its bytes at t + 2n and t + 2n + 1, so t + 10 and t + 11 both belong to sector 5.
  // In the last row 0xE6 + 0xE4 equals the 0xE5 + 0xE5 it replaces, and the sum stays.
  const int32_t t = Checksum_table;
  // clang-format off
  const Damage_case cases[] = {
      {"blank image", {}, 0},
      {"three sectors changed", {{Sector_offset(0), 1}, {Sector_offset(31), 1}, {Sector_offset(1887), 1}}, 3},
      {"second table byte wrong", {{t + 1, 0}}, 1},
      {"both table bytes wrong", {{t + 10, 0}, {t + 11, 0}}, 1},
      {"gap byte", {{0x3A000, 1}, {0x3DFFF, 1}}, 0},
      {"tail byte", {{0x3FEC0, 1}, {0x3FFFF, 1}}, 0},
      {"one byte of the table", {{t + 2 * 1000, 0}}, 1},
      {"last table byte", {{t + 2 * 1887 + 1, 0}}, 1},
      {"two bytes of one sector that cancel out", {{Sector_offset(40), 0xE6}, {Sector_offset(40) + 1, 0xE4}}, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = Blank_state();
    for (auto [offset, value] : c.writes) kd->KD_image[offset] = value;
    const auto before = kd->KD_image;
    EXPECT_EQ(KS_kd(*kd), c.expected);
    EXPECT_EQ(KS_kd(*kd), 0);  // the table matches after one run
    // Only table bytes are touched.
    for (int32_t i = 0; i < Image_size; ++i)
      if (i < t || i >= t + 2 * Sector_count) {
        ASSERT_EQ(kd->KD_image[i], before[i]) << i;
      }
    // Repairing the table does not by itself mark the image as changed.
    EXPECT_EQ(kd->KD_changed, 0);
  }
}

TEST(KS_kd, RepairedBytesHoldTheSectorSum) {
  auto kd = Blank_state();
  // A blank sector sums to 128 * 0xE5 = 0x7280, low byte 0x80; raising one byte by 1 gives 0x81.
  kd->KD_image[Sector_offset(5) + 3] = 0xE6;        // sum 0x81
  kd->KD_image[Checksum_table + 2 * 5 + 1] = 0x81;  // second byte right, first wrong
  EXPECT_EQ(KS_kd(*kd), 1);
  EXPECT_EQ(kd->KD_image[Checksum_table + 10], 0x81);
  EXPECT_EQ(kd->KD_image[Checksum_table + 11], 0x81);
}

TEST(KS_kd, ZeroTableCostsEverySector) {
  auto kd = Blank_state();
  std::fill_n(&kd->KD_image[Checksum_table], 2 * Sector_count, 0);
  // 236 blocks of 8 sectors each.
  EXPECT_EQ(KS_kd(*kd), 1888);
  EXPECT_EQ(kd->KD_image[Checksum_table + 2 * 1887 + 1], 0x80);
}

}  // namespace
}  // namespace kd
