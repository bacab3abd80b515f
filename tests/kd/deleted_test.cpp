// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/deleted.h"

#include <gtest/gtest.h>

#include "kd/checksum.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Add_bytes;
using test::Blank_state;
using test::Key;
using test::Pattern;

std::string Name_of(const Deleted_file& file) { return std::string(file.name.begin(), file.name.end()); }

void Delete(KD_state& kd, uint8_t user, const std::string& name, const std::string& ext) {
  const int slot = Listed_slot(kd, Key(user, name, ext));
  ASSERT_GE(slot, 0) << name;
  Delete_file(kd, slot);
}

class Deleted : public ::testing::TestWithParam<const Layout*> {};

TEST_P(Deleted, AFileDeletedComesBackByteForByte) {
  auto kd = Blank_state(*GetParam());
  ASSERT_EQ(Add_bytes(*kd, "GAME", "COM", Pattern(40000), 3), Add_outcome::Ok);  // three extents
  ASSERT_EQ(Add_bytes(*kd, "NOTE", "TXT", Pattern(300, 2)), Add_outcome::Ok);
  const auto before = kd->KD_image;
  Delete(*kd, 3, "GAME", "COM");
  const auto files = Deleted_files(*kd);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Name_of(files[0]), "GAME    COM");
  EXPECT_EQ(files[0].state, Deleted_file::State::Whole);
  EXPECT_EQ(files[0].records, 313);  // 40,000 bytes in records of 128
  EXPECT_EQ(files[0].extents, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Undelete_refusals(*kd, files, 3, false), std::vector<Undelete_refusal>{Undelete_refusal::None});
  Undelete(*kd, files, 3);
  EXPECT_TRUE(kd->KD_image == before);  // the user area given back is the one it had
  EXPECT_TRUE(Deleted_files(*kd).empty());
}

TEST_P(Deleted, BlocksTakenSinceMakeAFilePartlyOverwrittenAndSayWhichRecords) {
  auto kd = Blank_state(*GetParam());
  const int32_t per_block = GetParam()->records_per_block;
  ASSERT_EQ(Add_bytes(*kd, "OLD", "DAT", Pattern(3 * per_block * 128)), Add_outcome::Ok);  // 3 blocks
  const int first_block = Block_number(*GetParam(), kd->Entry(0) + Blocks_byte, 0);
  Delete(*kd, 0, "OLD", "DAT");
  // A file written since, in another entry, took its first block.
  test::Put_entry(*kd, 5, 0, "NEW", "DAT", 0, 1, {first_block});
  Read_dir_kd(*kd);
  const auto files = Deleted_files(*kd);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].state, Deleted_file::State::Partly_overwritten);
  EXPECT_EQ(files[0].overwritten, std::vector<int>{files[0].blocks[0]});
  EXPECT_EQ(files[0].Records_lost(*GetParam()), (std::vector<std::pair<int32_t, int32_t>>{{0, per_block - 1}}));
  EXPECT_EQ(Undelete_refusals(*kd, files, 0, false), std::vector<Undelete_refusal>{Undelete_refusal::Overwritten});
  EXPECT_EQ(Undelete_refusals(*kd, files, 0, true), std::vector<Undelete_refusal>{Undelete_refusal::None});
}

TEST_P(Deleted, ANameDeletedTwiceGivesTwoCandidatesAndAMissingExtentIsIncomplete) {
  auto kd = Blank_state(*GetParam());
  const Layout& layout = *GetParam();
  const int top = layout.max_blok - 1;
  // A.TXT deleted twice, each time with an extent 0; B.DAT of two extents, the first reused.
  test::Put_entry(*kd, 0, 0, "A", "TXT", 0, 8, {top});
  test::Put_entry(*kd, 1, 0, "A", "TXT", 0, 8, {top - 1});
  test::Put_entry(*kd, 2, 0, "B", "DAT", 1, 8, {top - 2});
  test::Put_entry(*kd, 3, 0, "C", "COM", 0, 8, {top - 3});  // in use: no candidate
  for (int e : {0, 1, 2}) kd->Entry(e)[User_byte] = Free_mark;
  std::fill_n(kd->Entry(4), Entry_size, Free_mark);  // never used: no candidate either
  Read_dir_kd(*kd);
  const auto files = Deleted_files(*kd);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(Name_of(files[0]), "A       TXT");
  EXPECT_EQ(files[0].entries, std::vector<int>{0});
  EXPECT_EQ(files[1].entries, std::vector<int>{1});
  EXPECT_EQ(files[1].state, Deleted_file::State::Whole);
  EXPECT_EQ(files[2].state, Deleted_file::State::Incomplete);
  // Both A.TXT at once would take one name.
  EXPECT_EQ(Undelete_refusals(*kd, files, 0, true),
            (std::vector<Undelete_refusal>{Undelete_refusal::None, Undelete_refusal::Name_taken,
                                           Undelete_refusal::Incomplete}));
  // A listed file of the name, in that user area only.
  test::Put_entry(*kd, 5, 2, "A", "TXT", 0, 8, {top - 4});
  Read_dir_kd(*kd);
  const std::vector<Deleted_file> first = {Deleted_files(*kd)[0]};
  EXPECT_EQ(Undelete_refusals(*kd, first, 2, false), std::vector<Undelete_refusal>{Undelete_refusal::Name_taken});
  EXPECT_EQ(Undelete_refusals(*kd, first, 0, false), std::vector<Undelete_refusal>{Undelete_refusal::None});
}

TEST_P(Deleted, TwoDeletedFilesOfOneBlockAreBothInDoubt) {
  auto kd = Blank_state(*GetParam());
  const int top = GetParam()->max_blok - 1;
  test::Put_entry(*kd, 0, 0, "X", "BIN", 0, 8, {top});
  test::Put_entry(*kd, 1, 0, "Y", "BIN", 0, 8, {top});
  for (int e : {0, 1}) kd->Entry(e)[User_byte] = Free_mark;
  Read_dir_kd(*kd);
  for (const Deleted_file& file : Deleted_files(*kd)) {
    EXPECT_EQ(file.state, Deleted_file::State::Partly_overwritten);
    EXPECT_EQ(file.overwritten, std::vector<int>{top});
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Deleted, ::testing::Values(&Quasi_disk, &Floppy_80));

}  // namespace
}  // namespace kd
