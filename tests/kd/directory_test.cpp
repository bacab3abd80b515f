// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/directory.h"

#include <gtest/gtest.h>

#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Blank_state;
using test::Key;
using test::Put_entry;

// Checks reading and searching the quasi-disk directory. Put_entry writes raw entries into the
// image, and Read_dir_kd then rebuilds the listing texts, the file table, the block map and the
// free counts from them, so it has to run again after entries change. The Poisk searches do not
// need that listing; they return the offset of an entry, or 0 when nothing matches. Entry_number
// turns such an offset back into an entry number so that the search order can be compared.
int Entry_number(int32_t offset) {
  for (int e = 0; e < Dir_entries; ++e)
    if (Entry_offset(e) == offset) return e;
  return -1;
}

TEST(Read_dir_kd, BlankDirectory) {
  auto kd = Blank_state();
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Tab_fn[0], No_files_text);
  EXPECT_EQ(kd->Free_dir, 64);
  EXPECT_EQ(kd->Free_K, 234);
  // The two marked blocks are 0 and 1, which hold the directory itself.
  EXPECT_EQ(std::count(kd->Blok_map.begin(), kd->Blok_map.begin() + 241, 1), 2);
}

struct Cell_case {
  uint8_t user;
  const char* name;
  const char* ext;
  int32_t size_k;
  std::string expected;
};

// A cell is the user number as one hex digit, the name padded to 8 and the extension to 3, then a
// space and the size right-aligned in three places. 2040 needs four, which pushes the K one column
// further.
TEST(Cell_text, Format) {
  // clang-format off
  const Cell_case cases[] = {
      {0x0A, "HELLO", "COM", 33, "A HELLO   COM  33K"},
      {0, "X", "", 0, "0 X             0K"},
      {15, "ABCDEFGH", "TXT", 234, "F ABCDEFGHTXT 234K"},
      {1, "BIG", "DAT", 2040, "1 BIG     DAT 2040K"},  // four digits lengthen the text
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Cell_text(Key(c.user, c.name, c.ext), c.size_k), c.expected);
}

TEST(Read_dir_kd, ListsFirstExtentsWithTheSizeOfAllExtents) {
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0x0A, "HELLO", "COM", 0, 128, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  Put_entry(*kd, 1, 0x0A, "HELLO", "COM", 1, 128, {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33});
  // 128 + 128 + 5 = 261 records round up to 33 blocks of 1 K. Extents 1 and 2 get no cell of their
  // own but add to the size shown for extent 0.
  Put_entry(*kd, 2, 0x0A, "HELLO", "COM", 2, 5, {34});
  Put_entry(*kd, 3, 0, "EMPTY", "", 0, 0);
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Tab_fn[0], "A HELLO   COM  33K");
  EXPECT_EQ(kd->Tab_fn[1], "0 EMPTY         0K");
  EXPECT_TRUE(kd->Tab_fn[2].empty());
  EXPECT_EQ(kd->Free_K, 234 - 33);
  EXPECT_EQ(kd->Free_dir, 60);
  for (int b = 2; b <= 34; ++b) EXPECT_EQ(kd->Blok_map[b], 1) << b;
  EXPECT_EQ(kd->Blok_map[35], 0);
  // A cell without a file has 0xE5 as its first byte in the table, besides the empty text.
  EXPECT_EQ(kd->File_tab[2][0], 0xE5);
}

TEST(Read_dir_kd, SixtyFourFirstExtentsFillTheGridInDirectoryOrder) {
  auto kd = Blank_state();
  // The users cycle through 0 to 15, so a listing grouped by user would not pass as directory
  // order.
  for (int e = 0; e < 64; ++e) Put_entry(*kd, e, e % 16, "F" + std::to_string(e), "", 0, 1, {uint8_t(2 + e)});
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Free_dir, 0);
  EXPECT_EQ(kd->Free_K, 234 - 64);
  for (int l = 0; l < 64; ++l) {
    EXPECT_EQ(kd->File_tab[l][Name_byte + 1], ("F" + std::to_string(l))[1]);
    EXPECT_FALSE(kd->Tab_fn[l].empty());
  }
}

TEST(Read_dir_kd, DamagedEntries) {
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "ORPHAN", "", 1, 8, {40});    // no first extent
  Put_entry(*kd, 1, 0x20, "GHOST", "", 0, 8, {41});  // neither in use nor free
  Put_entry(*kd, 2, 3, "DUP", "", 0, 8, {42});
  Put_entry(*kd, 3, 3, "DUP", "", 0, 16, {43, 44});
  // 255 records count as 32 K whatever the four block numbers say. Numbers past the last block are
  // marked too, and the map has room for a one-byte number up to 255.
  Put_entry(*kd, 4, 0, "BAD", "", 0, 255, {236, 255, 0, 250});
  Read_dir_kd(*kd);
  // ORPHAN counts as used but is not listed and its block stays free.
  EXPECT_EQ(kd->Free_dir, 64 - 4);
  EXPECT_EQ(kd->Blok_map[40], 0);
  EXPECT_EQ(kd->Blok_map[41], 0);
  // Both first extents of DUP are listed with the size of both together.
  EXPECT_EQ(kd->Tab_fn[0], "3 DUP           3K");
  EXPECT_EQ(kd->Tab_fn[1], "3 DUP           3K");
  EXPECT_EQ(kd->Tab_fn[2], "0 BAD          32K");
  EXPECT_EQ(kd->Blok_map[255], 1);
  // The size of DUP is subtracted once per cell, so its 24 records cost 3 K twice.
  EXPECT_EQ(kd->Free_K, 234 - 3 - 3 - 32);
}

TEST(Read_dir_kd, SizesBeyondTheCapacityGiveNegativeFreeSpace) {
  auto kd = Blank_state();
  // 3 * 255 = 765 records round up to 96 K. Three such files claim 288 of 234 K, and Free_K goes
  // down to -54 instead of stopping at 0.
  for (int e = 0; e < 3; ++e) Put_entry(*kd, e, 0, "BIG", "", uint8_t(e), 255);
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Tab_fn[0], "0 BIG          96K");
  for (int e = 3; e < 6; ++e) Put_entry(*kd, e, 1, "BIG", "", uint8_t(e - 3), 255);
  for (int e = 6; e < 9; ++e) Put_entry(*kd, e, 2, "BIG", "", uint8_t(e - 6), 255);
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Free_K, 234 - 3 * 96);
}

TEST(Read_dir_kd, HighBitNameBytesAreKeptAndCompared) {
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "\xCF\xD0\xC8", "", 0, 1, {2});  // "ПРИ" in code page 1251
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Tab_fn[0], "0 \xCF\xD0\xC8" + std::string(11, ' ') + "1K");
  kd->Cur_entry() = Key(0, "\x4F\x50\x48", "");  // same bytes with the high bit cleared
  // A search that ignored the high bit would take 0xCF for 0x4F and find the entry here.
  EXPECT_EQ(Poisk_fn(*kd, Cur_slot), 0);
  kd->Cur_entry() = Key(0, "\xCF\xD0\xC8", "");
  EXPECT_EQ(Poisk_fn(*kd, Cur_slot), Entry_offset(0));
}

TEST(Poisk, SearchesWalkTopDown) {
  auto kd = Blank_state();
  // Entries 0 and 3 share one record: top-down order finds entry 3 first.
  Put_entry(*kd, 0, 0, "A", "", 0, 1, {2});
  Put_entry(*kd, 3, 0, "A", "", 0, 1, {3});
  // Entries 5 (record 1) and 9 (record 2): the lower sector number wins.
  Put_entry(*kd, 9, 1, "B", "", 0, 1, {4});
  Put_entry(*kd, 5, 1, "B", "", 0, 1, {5});
  // Four entries of 32 bytes share a 128-byte record, so 4 to 7 are in record 1 and 9 is in record
  // 2. Within record 1 entry 6 is met before entry 5.
  Put_entry(*kd, 6, 1, "B", "", 1, 1, {6});

  kd->Cur_entry() = Key(0, "A", "");
  EXPECT_EQ(Entry_number(Poisk_fn(*kd, Cur_slot)), 3);
  EXPECT_EQ(Entry_number(Poisk_file(*kd, Cur_slot)), 3);
  kd->Cur_entry() = Key(1, "B", "");
  // Poisk_fn compares user and name only and stops at extent 1 in entry 6. Poisk_file compares EX
  // as well, which is 0 in a fresh key, and goes on to entry 5.
  EXPECT_EQ(Entry_number(Poisk_fn(*kd, Cur_slot)), 6);
  EXPECT_EQ(Entry_number(Poisk_file(*kd, Cur_slot)), 5);
  kd->Cur_entry()[EX_byte] = 1;
  EXPECT_EQ(Entry_number(Poisk_file(*kd, Cur_slot)), 6);
  kd->Cur_entry()[EX_byte] = 2;
  EXPECT_EQ(Poisk_file(*kd, Cur_slot), 0);
  kd->Cur_entry() = Key(2, "B", "");  // other user area
  EXPECT_EQ(Poisk_fn(*kd, Cur_slot), 0);
}

TEST(Poisk_v_kat, FirstFreeEntryInDirectoryOrder) {
  auto kd = Blank_state();
  EXPECT_EQ(Poisk_v_kat(*kd), Entry_offset(0));
  Put_entry(*kd, 0, 0, "A", "", 0, 0);
  Put_entry(*kd, 1, 0x20, "X", "", 0, 0);  // neither free nor in use: never returned
  EXPECT_EQ(Poisk_v_kat(*kd), Entry_offset(2));
  // Entry 1 keeps its user 0x20, so after this loop no entry is free although one of them holds no
  // file in use.
  for (int e = 2; e < 64; ++e) Put_entry(*kd, e, 0, "F" + std::to_string(e), "", 0, 0);
  EXPECT_EQ(Poisk_v_kat(*kd), 0);
}

TEST(Del_file_kd, FreesEveryExtentOfTheFileOnly) {
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "DUP", "", 0, 8, {2});
  Put_entry(*kd, 7, 0, "DUP", "", 0, 8, {3});
  // The 0 between 4 and 5 must not end the freeing: block 5 is expected to be free afterwards too.
  Put_entry(*kd, 8, 0, "DUP", "", 1, 8, {4, 0, 5});
  Put_entry(*kd, 9, 1, "DUP", "", 0, 8, {6});
  Read_dir_kd(*kd);
  // Cell 0 is one of two cells for DUP, but removal goes by user and name, so entries 0, 7 and 8
  // go together while the same name under user 1 stays.
  Del_file_kd(*kd, 0);
  for (int e : {0, 7, 8}) {
    EXPECT_EQ(kd->KD_image[Entry_offset(e)], 0xE5);
    EXPECT_EQ(kd->KD_image[Entry_offset(e) + 1], 'D');  // the rest of the entry stays
  }
  EXPECT_EQ(kd->KD_image[Entry_offset(9)], 1);
  for (int b : {2, 3, 4, 5}) EXPECT_EQ(kd->Blok_map[b], 0) << b;
  EXPECT_EQ(kd->Blok_map[6], 1);
  Read_dir_kd(*kd);
  EXPECT_EQ(kd->Tab_fn[0], "1 DUP           1K");
  EXPECT_TRUE(kd->Tab_fn[1].empty());
}

TEST(Slot_is_empty, CellsWithoutAFile) {
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "A", "", 0, 0);
  Read_dir_kd(*kd);
  // A file without records still occupies its cell.
  EXPECT_FALSE(Slot_is_empty(*kd, 0));
  EXPECT_TRUE(Slot_is_empty(*kd, 1));
  EXPECT_TRUE(Slot_is_empty(*kd, 63));
}

}  // namespace
}  // namespace kd
