// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/rename_delete.h"

#include <gtest/gtest.h>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/rename_input.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Blank_state;
using test::Key;
using test::Put_entry;

// FILE.TXT of user 0 in three extents, OTHER.TXT of user 0, FILE.TXT of user 1.
std::unique_ptr<KD_state> Three_files() {
  // The extents of the first file sit in entries 0, 2 and 5, with other files between them, so
  // rename and delete must find them by key and not by position. The block counts are 16, 16 and
  // 1.
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "FILE", "TXT", 0, 128, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  Put_entry(*kd, 1, 0, "OTHER", "TXT", 0, 8, {18});
  Put_entry(*kd, 2, 0, "FILE", "TXT", 1, 128, {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34});
  Put_entry(*kd, 5, 0, "FILE", "TXT", 2, 5, {35});
  Put_entry(*kd, 6, 1, "FILE", "TXT", 0, 8, {36});
  kd->KD_image[Entry_offset(7)] = 0xE5;  // a free entry that once held FILE.TXT
  std::copy_n(&kd->KD_image[Entry_offset(0)] + 1, 31, &kd->KD_image[Entry_offset(7)] + 1);
  kd->KD_image[Checksum_table] ^= 0xFF;  // a wrong checksum that the refresh repairs
  // Fills the file list from the entries: slot 0 is FILE.TXT of user 0, slot 1 OTHER.TXT and slot
  // 2 FILE.TXT of user 1.
  Read_dir_kd(*kd);
  return kd;
}

struct Rename_case {
  const char* what;
  Slot new_key;
  bool renamed;
};

TEST(Rename_file, RewritesEveryExtentOrRefusesAClash) {
  // clang-format off
  const Rename_case cases[] = {
      {"new name", Key(0, "NEW", "DAT"), true},
      {"other user area only", Key(3, "FILE", "TXT"), true},
      {"clash in the same user area", Key(0, "OTHER", "TXT"), false},
      {"same name in user 1 clashes there", Key(1, "FILE", "TXT"), false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = Three_files();
    // The copy still holds the wrong checksum, so the comparison after a refusal also shows that
    // no refresh touched the image.
    const auto before = kd->KD_image;
    EXPECT_EQ(Rename_file(*kd, 0, c.new_key), c.renamed);
    if (!c.renamed) {
      EXPECT_TRUE(kd->KD_image == before);
      EXPECT_EQ(kd->KD_changed, 0);
      continue;
    }
    for (int e : {0, 2, 5}) {
      const uint8_t* entry = &kd->KD_image[Entry_offset(e)];
      EXPECT_TRUE(std::equal(entry, entry + 12, c.new_key.begin())) << e;
      // EX, S1, S2, RC and the blocks stay.
      EXPECT_TRUE(std::equal(entry + 12, entry + 32, &before[Entry_offset(e)] + 12)) << e;
    }
    // Near misses that must stay byte for byte: another name in the same user area, the same name
    // in another area, and a free entry with the old name.
    for (int e : {1, 6, 7})
      EXPECT_TRUE(std::equal(&before[Entry_offset(e)], &before[Entry_offset(e)] + 32, &kd->KD_image[Entry_offset(e)]));
    EXPECT_EQ(kd->KD_changed, 1);
    EXPECT_EQ(KS_kd(*kd), 0);
    // The first 13 characters are the user digit, a blank, 8 of name and 3 of extension; the size
    // follows them.
    EXPECT_EQ(kd->Tab_fn[0].substr(0, 13), Key_text(c.new_key));
  }
}

TEST(Delete_file, FreesAllExtentsAndMovesLaterFilesBack) {
  auto kd = Three_files();
  // 234 K are free on the blank disk. FILE.TXT of user 0 takes 16 + 16 + 1 = 33 blocks of 1 K, the
  // other two files one each.
  ASSERT_EQ(kd->Free_K, 234 - 33 - 1 - 1);
  Delete_file(*kd, 0);
  for (int e : {0, 2, 5}) EXPECT_EQ(kd->KD_image[Entry_offset(e)], 0xE5);
  EXPECT_EQ(kd->Free_K, 234 - 2);
  // Both remaining files move up one slot, and the last slot in use before becomes empty. Slot
  // numbers taken before a deletion therefore no longer fit.
  EXPECT_EQ(kd->Tab_fn[0], "0 OTHER   TXT   1K");
  EXPECT_EQ(kd->Tab_fn[1], "1 FILE    TXT   1K");
  EXPECT_TRUE(kd->Tab_fn[2].empty());
  EXPECT_EQ(kd->Blok_map[2], 0);
  EXPECT_EQ(kd->KD_changed, 1);
  EXPECT_EQ(KS_kd(*kd), 0);
}

}  // namespace
}  // namespace kd
