// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/kd_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/image_fixture.h"

namespace kd {
namespace {

struct Layout_case {
  int block, record, sector;
  int32_t first, last, checksum;
};

// Each sector lies 0x80 below the one before, until sector 31 at 0x3E000. Sector 32 follows at
// 0x39F80 and not at 0x3DF80, so the 0x4000 bytes from 0x3A000 on are skipped.
TEST(Layout, SectorsLieTopDownAndSkipTheGap) {
  // clang-format off
  const Layout_case cases[] = {
      {0, 0, 0, 0x3EF80, 0x3EFFF, 0x3F000},    {1, 7, 15, 0x3E800, 0x3E87F, 0x3F01E},
      {2, 0, 16, 0x3E780, 0x3E7FF, 0x3F020},   {3, 7, 31, 0x3E000, 0x3E07F, 0x3F03E},
      {4, 0, 32, 0x39F80, 0x39FFF, 0x3F040},   {235, 0, 1880, 0x00380, 0x003FF, 0x3FEB0},
      {235, 7, 1887, 0x00000, 0x0007F, 0x3FEBE},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sector);
    EXPECT_EQ(8 * c.block + c.record, c.sector);
    EXPECT_EQ(Sector_offset(c.sector), c.first);
    EXPECT_EQ(Sector_offset(c.sector) + Record_size - 1, c.last);
    // Two bytes per sector, in rising order: sector 15 has its checksum at 0x3F000 + 30 = 0x3F01E.
    EXPECT_EQ(Checksum_table + 2 * c.sector, c.checksum);
  }
}

TEST(Layout, DirectoryEntriesAndWalkOrders) {
  const int32_t directory[] = {0x3EF80, 0x3EFA0, 0x3EFC0, 0x3EFE0, 0x3EF00, 0x3EF20};
  // Four entries of 32 bytes rise within a sector while the sectors themselves descend, so entry 3
  // is at 0x3EFE0 and entry 4 at 0x3EF00.
  for (int e = 0; e < 6; ++e) EXPECT_EQ(Entry_offset(e), directory[e]);
  EXPECT_EQ(Entry_offset(60), 0x3E800);
  EXPECT_EQ(Entry_offset(63), 0x3E860);
  const int32_t top_down[] = {0x3EFE0, 0x3EFC0, 0x3EFA0, 0x3EF80, 0x3EF60};
  // This walk goes down by 32 bytes at each step, without regard to sectors.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Top_down_offset(i), top_down[i]);
  EXPECT_EQ(Top_down_offset(63), 0x3E800);

  // Both walks visit the same 64 entries once each.
  std::vector<int32_t> a, b;
  for (int i = 0; i < Dir_entries; ++i) a.push_back(Entry_offset(i)), b.push_back(Top_down_offset(i));
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // No equal neighbours after sorting means 64 different offsets.
  EXPECT_EQ(std::adjacent_find(a.begin(), a.end()), a.end());
}

TEST(Clear_KD, MakesABlankFormattedImage) {
  auto kd = std::make_unique<KD_state>();
  // 0x11 is none of the values expected below, so a byte left untouched would lower one of the
  // counts.
  std::fill(kd->KD_image.begin(), kd->KD_image.end(), 0x11);
  kd->Cur_entry().fill(0x42);
  kd->Cur_blocks.fill(7);
  kd->Blok_map.fill(1);
  Clear_KD(*kd);

  const auto& img = kd->KD_image;
  EXPECT_EQ(std::count(img.begin(), img.begin() + 258048, 0xE5), 258048);
  // 3776 bytes are two for each of the 1888 sectors; with the 258,048 before and the 320 after
  // they make up the full 262,144.
  EXPECT_EQ(std::count(img.begin() + 258048, img.begin() + 258048 + 3776, 0x80), 3776);
  EXPECT_EQ(std::count(img.begin() + 258048 + 3776, img.end(), 0x00), 320);
  EXPECT_EQ(kd->KD_changed, 1);
  // Blocks 0 to 235 are 236 blocks of 1 KiB, and the directory takes the first two.
  EXPECT_EQ(kd->Total_K, 234);
  EXPECT_EQ(kd->Max_blok, 236);
  EXPECT_EQ(kd->Free_K, 234);
  EXPECT_EQ(kd->Free_dir, 64);
  for (int l = 0; l < Dir_entries; ++l)
    EXPECT_TRUE(std::all_of(kd->File_tab[l].begin(), kd->File_tab[l].end(),
                            [](uint8_t b) { return b == 0xE5; }));
  EXPECT_EQ(std::count(kd->Blok_map.begin(), kd->Blok_map.begin() + 241, 1), 2);
  EXPECT_EQ(kd->Blok_map[0], 1);
  EXPECT_EQ(kd->Blok_map[1], 1);
  EXPECT_EQ(kd->Tab_fn[0], No_files_text);
  for (int l = 1; l < Dir_entries; ++l) EXPECT_TRUE(kd->Tab_fn[l].empty());
  // The work area is left alone.
  EXPECT_EQ(kd->Cur_entry()[0], 0x42);
  EXPECT_EQ(kd->Cur_blocks[15], 7);
}

struct Blok_case {
  int slot;  // which Cur_blocks entry gets the block number
  uint8_t block;
  int n;  // record number asked for
  std::optional<int32_t> expected;
};

// Records count from 1 with eight to a slot: record 9 is the first of slot 1, so block 5 gives
// sector 40 at 0x39B80. Sixteen slots end at record 128. The result is optional because offset 0
// is a real address and cannot stand for "none".
TEST(BlokToAdr, MapsRecordsOrReportsNoSuchRecord) {
  // clang-format off
  const Blok_case cases[] = {
      {0, 2, 1, 0x3E780},      {0, 4, 1, 0x39F80},       {0, 0, 1, std::nullopt},
      {15, 235, 128, 0x00000},  // offset 0 is a valid record
      {0, 236, 8, std::nullopt}, {0, 255, 1, std::nullopt}, {0, 2, 0, std::nullopt},
      {0, 2, -5, std::nullopt},  {15, 235, 129, std::nullopt}, {15, 235, 100000, std::nullopt},
      {0, 1, 1, 0x3EB80},       // block 1 maps onto the directory like any block
      {0, 3, 8, 0x3E000},       {1, 5, 9, 0x39B80},
  };
  // clang-format on
  auto kd = test::Blank_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    // A slot of 0 means no block, so only the slot set next can give an address.
    kd->Cur_blocks.fill(0);
    kd->Cur_blocks[c.slot] = c.block;
    EXPECT_EQ(BlokToAdr(*kd, c.n), c.expected);
  }
}

}  // namespace
}  // namespace kd
