// SPDX-License-Identifier: GPL-3.0-or-later
// The floppy's layout in the engine: a system area kept, a linear directory of 128 entries
// at 0xA000, 2 K blocks numbered in two bytes, extents past 31 counted in byte 14.
#include <gtest/gtest.h>

#include <algorithm>

#include "kd/copy_out.h"
#include "kd/dir_check.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Add_bytes;
using test::Blank_state;
using test::Pattern;
using test::Put_entry;

// Runs clearing, add, copy-out, delete and the directory check on the floppy layouts. Blocks are
// counted from the start of the directory, so blocks 0 and 1 hold its entries and files begin at
// block 2. A block holds 16 records and an extent 8 blocks, since two-byte numbers halve what the
// 16 bytes of an entry can list. Entries written by hand need a Read_dir_kd before the listing and
// the free counts reflect them.
constexpr int32_t Directory = 0xA000;

// Block_number gets the layout because it decides how wide a number is, and so where number k lies
// after Blocks_byte.
int Block_at(const KD_state& kd, int e, int k) {
  return Block_number(*kd.layout, kd.Entry(e) + Blocks_byte, k);
}

TEST(Floppy, ClearingKeepsTheSystemAreaAndCountsTheDataBlocksOfEachSize) {
  // 800 K less the 40 K before the directory are 760 K, or 380 blocks; without the 2 directory
  // blocks 378 remain, which are 756 K. The 820 K image gives 390 blocks and 776 K in the same
  // way.
  struct {
    const Layout* layout;
    int32_t size;
    int max_blok, total_k;
  } const sizes[] = {{&Floppy_80, 819200, 380, 756}, {&Floppy_82, 839680, 390, 776}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.size);
    EXPECT_EQ(Layout_of_size(s.size), s.layout);
    KD_state kd(*s.layout);
    // Filled with a value other than Free_mark, so that kept bytes can be told from cleared ones.
    std::fill(kd.KD_image.begin(), kd.KD_image.end(), 0x5A);
    Clear_KD(kd);
    ASSERT_EQ(kd.KD_image.size(), static_cast<size_t>(s.size));
    EXPECT_TRUE(std::all_of(kd.KD_image.begin(), kd.KD_image.begin() + Directory,
                            [](uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(std::all_of(kd.KD_image.begin() + Directory, kd.KD_image.end(),
                            [](uint8_t b) { return b == Free_mark; }));
    EXPECT_EQ(kd.Max_blok, s.max_blok);
    EXPECT_EQ(kd.Total_K, s.total_k);
    // Clearing sets this count itself; the directory has not been read yet.
    EXPECT_EQ(kd.Free_dir, 128);
    Read_dir_kd(kd);
    EXPECT_EQ(kd.Free_K, s.total_k);
    EXPECT_EQ(kd.Tab_fn[0], No_files_text);
  }
  // The size has to match exactly: one byte more finds no layout.
  EXPECT_EQ(Layout_of_size(819201), nullptr);
}

TEST(Floppy, AFileTakesTheLowestEntriesAndBlocksLinearlyWithTwoByteNumbers) {
  auto kd = Blank_state(Floppy_80);
  // 16 records fill block 2 and entry 0 is taken, so DATA has to start at entry 1 and block 3.
  Put_entry(*kd, 0, 0, "FIRST", "", 0, 16, {2});  // a 2 K file in block 2
  Read_dir_kd(*kd);
  const auto bytes = Pattern(40000);  // 313 records: extents of 128, 128 and 57
  ASSERT_EQ(Add_bytes(*kd, "DATA", "BIN", bytes, 3), Add_outcome::Ok);

  const int rc[] = {128, 128, 57};
  for (int x = 0; x < 3; ++x) {
    SCOPED_TRACE(x);
    const uint8_t* entry = &kd->KD_image[Directory + 32 * (x + 1)];
    EXPECT_EQ(entry[User_byte], 3);
    EXPECT_EQ(entry[EX_byte], x);
    EXPECT_EQ(entry[S2_byte], 0);
    EXPECT_EQ(entry[RC_byte], rc[x]);
  }
  // Blocks 3.. in order, little-endian: 3..10, 11..18, 19..22.
  EXPECT_EQ(kd->KD_image[Directory + 32 + Blocks_byte], 3);
  EXPECT_EQ(kd->KD_image[Directory + 32 + Blocks_byte + 1], 0);
  EXPECT_EQ(Block_at(*kd, 2, 7), 18);
  EXPECT_EQ(Block_at(*kd, 3, 3), 22);
  // 57 records are three full blocks and 9 records more, so the last extent lists four blocks and
  // its next number stays 0.
  EXPECT_EQ(Block_at(*kd, 3, 4), 0);
  // Record 1 of block 4 is the file's record 17.
  EXPECT_TRUE(std::equal(bytes.begin() + 17 * 128, bytes.begin() + 18 * 128,
                         &kd->KD_image[Directory + 4 * 2048 + 128]));

  const int slot = Listed_slot(*kd, test::Key(3, "DATA", "BIN"));
  ASSERT_GE(slot, 0);
  auto out = File_bytes_of(*kd, slot);
  ASSERT_EQ(out.size(), 313u * 128);
  // 313 records are 40064 bytes, 64 more than were added, so only the length of the input is
  // compared.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
  EXPECT_EQ(kd->Free_K, 756 - 2 - 40);  // 20 blocks of 2 K
  EXPECT_EQ(kd->Free_dir, 124);
  EXPECT_TRUE(Check_directory(*kd).empty());

  // Gives back 40 K and three entries. FIRST keeps its own: 756 - 2 = 754 and 128 - 1 = 127.
  Delete_file(*kd, slot);
  EXPECT_EQ(kd->Free_K, 754);
  EXPECT_EQ(kd->Free_dir, 127);
}

TEST(Floppy, ExtentsPastThirtyOneAreCountedInByteFourteen) {
  auto kd = Blank_state(Floppy_82);
  const auto bytes = Pattern(600000, 4);  // 4688 records: 37 extents
  ASSERT_EQ(Add_bytes(*kd, "HUGE", "BIN", bytes), Add_outcome::Ok);
  // EX runs from 0 to 31 and then starts over while byte 14 goes up by one, so the extent number
  // is 32 * S2 + EX. Entry 36 is 32 * 1 + 4 and holds the 80 records left after 36 full extents.
  const uint8_t* extent_32 = kd->Entry(32);
  EXPECT_EQ(extent_32[EX_byte], 0);
  EXPECT_EQ(extent_32[S2_byte], 1);
  EXPECT_EQ(kd->Entry(36)[EX_byte], 4);
  EXPECT_EQ(kd->Entry(36)[RC_byte], 4688 - 36 * 128);
  EXPECT_EQ(kd->Tab_fn[1], "");  // extent 32 is no second file
  EXPECT_TRUE(Check_directory(*kd).empty());
  const auto out = File_bytes_of(*kd, 0);
  ASSERT_EQ(out.size(), 4688u * 128);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
  // Blocks are handed out without a gap from block 2, so 293 of them end at block 294.
  EXPECT_EQ(File_blocks(*kd, 0).back(), 2 + 293 - 1);  // 586 K in 293 blocks
}

TEST(Floppy, ADamagedDirectoryIsReportedAndNeverReadOutsideTheImage) {
  using Kind = Dir_problem::Kind;
  // A row damages a blank disk through its function and names the kind and value of the first
  // problem to be reported. Blocks count from 0, so 380 is the first number past the end of a disk
  // with 380 blocks.
  struct {
    const char* what;
    void (*damage)(KD_state&);
    Kind kind;
    int value;
  } const cases[] = {
      {"block past the last", [](KD_state& kd) { Put_entry(kd, 0, 0, "A", "", 0, 16, {380}); },
       Kind::Block_outside, 380},
      {"block of the directory", [](KD_state& kd) { Put_entry(kd, 0, 0, "A", "", 0, 16, {1}); },
       Kind::Block_outside, 1},
      {"block 0xFFFF", [](KD_state& kd) { Put_entry(kd, 0, 0, "A", "", 0, 16, {0xFFFF}); },
       Kind::Block_outside, 0xFFFF},
      {"block owned twice",
       [](KD_state& kd) {
         Put_entry(kd, 0, 0, "A", "", 0, 16, {300});
         Put_entry(kd, 1, 0, "B", "", 0, 16, {300});
       },
       Kind::Block_shared, 300},
      {"RC above 128", [](KD_state& kd) { Put_entry(kd, 0, 0, "A", "", 0, 200, {2, 3}); },
       Kind::RC_too_big, 200},
      {"user 0x20", [](KD_state& kd) { Put_entry(kd, 0, 0x20, "A", "", 0, 16, {2}); },
       Kind::Bad_user, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = Blank_state(Floppy_80);
    c.damage(*kd);
    Read_dir_kd(*kd);
    const auto problems = Check_directory(*kd);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].kind, c.kind);
    EXPECT_EQ(problems[0].value, c.value);
    // The listed files are read in spite of the damage; their bytes are not compared, since only
    // getting through the walk matters here.
    for (int l = 0; l < 128 && Slot_is_listed(*kd, l); ++l) File_bytes_of(*kd, l);  // no crash
  }
}

}  // namespace
}  // namespace kd
