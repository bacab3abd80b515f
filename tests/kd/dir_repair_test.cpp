// SPDX-License-Identifier: GPL-3.0-or-later
// The directory repair on both layouts: each problem's planned repair and what applying it
// leaves, shared blocks with and without a keeper, LOST files, user areas of another system,
// and random damage.
#include "kd/dir_repair.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Add_bytes;
using test::Blank_state;
using test::Key;
using test::Pattern;
using test::Put_entry;
using Action = Repair::Action;
using Kind = Dir_problem::Kind;

const Slot Good = Key(0, "GOOD", "COM");
const Slot Note = Key(3, "NOTE", "TXT");
const Slot Lost1 = Key(0, "LOST0001", "$$$");

int Top(const KD_state& kd) { return kd.layout->max_blok - 1; }
int Per_block(const KD_state& kd) { return kd.layout->records_per_block; }

std::vector<uint8_t> Bytes_of(KD_state& kd, const Slot& key) {
  const int slot = Listed_slot(kd, key);
  return slot < 0 ? std::vector<uint8_t>{} : File_bytes_of(kd, slot);
}

// The records of blocks, in order: what a file of them reads as.
std::vector<uint8_t> Records_of(const KD_state& kd, std::initializer_list<int> blocks) {
  std::vector<uint8_t> bytes;
  for (int b : blocks)
    for (int r = 0; r < Per_block(kd); ++r) {
      const auto at = kd.KD_image.begin() + kd.layout->record_offset(b, r);
      bytes.insert(bytes.end(), at, at + Record_size);
    }
  return bytes;
}

// Two sound files from the low blocks, which no repair of damage elsewhere may change, and
// the top ten blocks filled with a pattern of their own for damaged entries to list.
std::unique_ptr<KD_state> Disk(const Layout& layout) {
  auto kd = Blank_state(layout);
  EXPECT_EQ(Add_bytes(*kd, "GOOD", "COM", Pattern(5000)), Add_outcome::Ok);
  EXPECT_EQ(Add_bytes(*kd, "NOTE", "TXT", Pattern(20000, 2), 3), Add_outcome::Ok);
  for (int b = Top(*kd) - 9; b <= Top(*kd); ++b)
    for (int r = 0; r < Per_block(*kd); ++r) {
      const std::vector<uint8_t> fill = Pattern(Record_size, static_cast<unsigned>(100 * b + r));
      std::copy(fill.begin(), fill.end(), kd->KD_image.begin() + layout.record_offset(b, r));
    }
  return kd;
}

std::vector<int> Applied_kinds(const std::vector<Repair>& plan) {
  std::vector<int> kinds;
  for (const Repair& r : plan)
    if (r.Applied()) kinds.push_back(static_cast<int>(r.problem.kind));
  return kinds;
}

// An extent listing all the blocks it can, down from the top, with a record count of rc.
void Put_full(KD_state& kd, int e, const std::string& name, int rc) {
  Put_entry(kd, e, 0, name, "", 0, static_cast<uint8_t>(rc));
  for (int k = 0; k < Blocks_in_extent(*kd.layout); ++k)
    Set_block_number(*kd.layout, kd.Entry(e) + Blocks_byte, k, Top(kd) - k);
}

class Dir_repair : public ::testing::TestWithParam<const Layout*> {};

using Edit = std::function<void(KD_state&, int top, int per_block)>;

struct Case {
  const char* what;
  Kind kind;
  Action action;
  int lost_blocks, lost_records;  // of the first file the repair names: whole blocks and more
  Repair_options options;
  Edit damage;
  Edit expected;  // the directory apply leaves, on a fresh disk (none: as damaged)
};

// clang-format off
const Case Cases[] = {
    {"a bad user byte of no block is freed", Kind::Bad_user, Action::Free_entry, 0, 0, {},
     [](KD_state& kd, int, int) { Put_entry(kd, 10, 0x41, "JUNK", "", 0, 0); },
     [](KD_state& kd, int, int) {
       Put_entry(kd, 10, 0x41, "JUNK", "", 0, 0);
       kd.Entry(10)[User_byte] = Free_mark;
     }},
    {"user 17 with a block is kept", Kind::Bad_user, Action::Report_only, 0, 0, {},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0x11, "OTHER", "COM", 0, per, {top}); },
     nullptr},
    {"user 17 goes to the user the option names", Kind::Bad_user, Action::Move_user, 0, 0,
     {.users_16_31_to = 5},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0x11, "OTHER", "COM", 0, per, {top}); },
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 5, "OTHER", "COM", 0, per, {top}); }},
    {"user 0x41 with a block is kept whatever the option", Kind::Bad_user, Action::Report_only, 0, 0,
     {.users_16_31_to = 5},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0x41, "OTHER", "COM", 0, per, {top}); },
     nullptr},
    {"a block past the last goes, the count cut before it", Kind::Block_outside, Action::Drop_block, 2, 0, {},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, 3 * per, {top, top + 8, top - 1}); },
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, per, {top, 0, top - 1}); }},
    {"a block past the last listed twice is one repair", Kind::Block_outside, Action::Drop_block, 2, 0, {},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, 3 * per, {top, top + 8, top + 8}); },
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, per, {top}); }},
    {"a block of the directory goes", Kind::Block_outside, Action::Drop_block, 1, 0, {},
     [](KD_state& kd, int, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, per, {1}); },
     [](KD_state& kd, int, int) { Put_entry(kd, 10, 0, "C", "DAT", 0, 0); }},
    {"a count above 128 is cut to 128", Kind::RC_too_big, Action::Cut_records, 0, 72, {},
     [](KD_state& kd, int, int) { Put_full(kd, 10, "R", 200); },
     [](KD_state& kd, int, int) { Put_full(kd, 10, "R", 128); }},
    {"a block twice in an extent: the second listing goes", Kind::Block_twice, Action::Drop_block, 1, 0, {},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "T", "DAT", 0, 3 * per, {top, top - 1, top}); },
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "T", "DAT", 0, 2 * per, {top, top - 1}); }},
    {"a block in two extents of a file: the later entry's goes", Kind::Block_twice, Action::Drop_block, 2, 0, {},
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "T", "DAT", 0, per, {top});
       Put_entry(kd, 11, 0, "T", "DAT", 1, 2 * per, {top, top - 1});
     },
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "T", "DAT", 0, per, {top});
       Put_entry(kd, 11, 0, "T", "DAT", 1, 0, {0, top - 1});
     }},
    {"an extent without a first one becomes a LOST file", Kind::No_first_extent, Action::Make_lost_file, 0, 0, {},
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "D", "DAT", 1, per, {top}); },
     [](KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "LOST0001", "$$$", 0, per, {top}); }},
    {"extents 1 and 2 become extents 0 and 1 of a LOST file", Kind::No_first_extent, Action::Make_lost_file, 0, 0, {},
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "D", "DAT", 2, per, {top - 1});
       Put_entry(kd, 11, 0, "D", "DAT", 1, per, {top});
     },
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "LOST0001", "$$$", 1, per, {top - 1});
       Put_entry(kd, 11, 0, "LOST0001", "$$$", 0, per, {top});
     }},
    {"an extent twice: the later entry becomes a LOST file", Kind::Extent_twice, Action::Make_lost_file, 0, 0, {},
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 3, "E", "DAT", 0, per, {top});
       Put_entry(kd, 11, 3, "E", "DAT", 0, per, {top - 1});
     },
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 3, "E", "DAT", 0, per, {top});
       Put_entry(kd, 11, 0, "LOST0001", "$$$", 0, per, {top - 1});
     }},
    {"a missing extent is reported: the file reads up to it", Kind::Extent_missing, Action::Report_only, 0, 0, {},
     [](KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "G", "DAT", 0, per, {top});
       Put_entry(kd, 11, 0, "G", "DAT", 2, per, {top - 1});
     },
     nullptr},
};
// clang-format on

TEST_P(Dir_repair, EachProblemHasItsRepairAndApplyingItLeavesASoundDirectory) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    auto kd = Disk(*GetParam());
    const int top = Top(*kd), per = Per_block(*kd);
    c.damage(*kd, top, per);
    Read_dir_kd(*kd);
    const auto good = Bytes_of(*kd, Good), note = Bytes_of(*kd, Note);
    const Image_bytes damaged = kd->KD_image;

    const auto plan = Plan_repairs(*kd, c.options);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].problem.kind, c.kind);
    EXPECT_EQ(plan[0].action, c.action);
    ASSERT_FALSE(plan[0].files.empty());
    EXPECT_EQ(plan[0].files[0].records_lost, c.lost_blocks * per + c.lost_records);
    EXPECT_EQ(plan[0].files[0].changed, plan[0].Applied());
    EXPECT_TRUE(kd->KD_image == damaged) << "a dry run changes nothing";

    EXPECT_EQ(Apply_repairs(*kd, plan), plan[0].Applied());
    auto expected = Disk(*GetParam());
    (c.expected ? c.expected : c.damage)(*expected, top, per);
    for (int e = 0; e < GetParam()->dir_entries; ++e)
      EXPECT_TRUE(std::equal(kd->Entry(e), kd->Entry(e) + Entry_size, expected->Entry(e))) << "entry " << e;
    EXPECT_EQ(Check_directory(*kd).size(), plan[0].Applied() ? 0u : 1u);
    EXPECT_TRUE(Applied_kinds(Plan_repairs(*kd, c.options)).empty());
    EXPECT_EQ(Bytes_of(*kd, Good), good);
    EXPECT_EQ(Bytes_of(*kd, Note), note);
  }
}

TEST_P(Dir_repair, ABlockOfTwoFilesGoesOnlyToTheFileKeepNames) {
  struct {
    const char* what;
    std::vector<Slot> keep;
    bool a_loses, b_loses;
  } const cases[] = {
      {"no keeper", {}, false, false},
      {"A kept", {Key(0, "A", "DAT")}, false, true},
      {"A named twice", {Key(0, "A", "DAT"), Key(0, "A", "DAT")}, false, true},
      {"B kept", {Key(0, "B", "DAT")}, true, false},
      {"both kept", {Key(0, "A", "DAT"), Key(0, "B", "DAT")}, false, false},
      {"a file that does not claim it", {Good}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = Disk(*GetParam());
    const int top = Top(*kd), per = Per_block(*kd);
    Put_entry(*kd, 10, 0, "A", "DAT", 0, 2 * per, {top - 2, top});  // would lose its 2nd block
    Put_entry(*kd, 11, 0, "B", "DAT", 0, 2 * per, {top, top - 3});  // would lose both
    Read_dir_kd(*kd);
    const auto a = Bytes_of(*kd, Key(0, "A", "DAT")), b = Bytes_of(*kd, Key(0, "B", "DAT"));
    const auto good = Bytes_of(*kd, Good);
    const Image_bytes damaged = kd->KD_image;

    const auto plan = Plan_repairs(*kd, {.keep = c.keep});
    ASSERT_EQ(plan.size(), 1u);
    const Repair& r = plan[0];
    EXPECT_EQ(r.problem.kind, Kind::Block_shared);
    EXPECT_EQ(r.problem.value, top);
    const bool mended = c.a_loses || c.b_loses;
    EXPECT_EQ(r.action, mended ? Action::Drop_block : Action::Report_only);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0].key, Key(0, "A", "DAT"));
    EXPECT_EQ(r.files[1].key, Key(0, "B", "DAT"));
    EXPECT_EQ(r.files[0].slot, Listed_slot(*kd, Key(0, "A", "DAT")));
    EXPECT_EQ(r.files[0].changed, c.a_loses);
    EXPECT_EQ(r.files[1].changed, c.b_loses);
    // Unmended, both files are told what they would lose; mended, only the loser loses.
    EXPECT_EQ(r.files[0].records_lost, mended && !c.a_loses ? 0 : per);
    EXPECT_EQ(r.files[1].records_lost, mended && !c.b_loses ? 0 : 2 * per);

    EXPECT_EQ(Apply_repairs(*kd, plan), mended);
    if (!mended) {
      EXPECT_TRUE(kd->KD_image == damaged);
      continue;
    }
    EXPECT_TRUE(Check_directory(*kd).empty());
    EXPECT_TRUE(Plan_repairs(*kd, {.keep = c.keep}).empty());
    EXPECT_EQ(Bytes_of(*kd, c.a_loses ? Key(0, "B", "DAT") : Key(0, "A", "DAT")), c.a_loses ? b : a);
    const auto cut = Bytes_of(*kd, c.a_loses ? Key(0, "A", "DAT") : Key(0, "B", "DAT"));
    EXPECT_EQ(cut, c.a_loses ? std::vector<uint8_t>(a.begin(), a.begin() + per * Record_size)
                             : std::vector<uint8_t>{});  // cut at the first record of the block
    EXPECT_EQ(Bytes_of(*kd, Good), good);
  }
}

TEST_P(Dir_repair, ABlockOfThreeFilesGoesToTheKeptOneInOnePlan) {
  auto kd = Disk(*GetParam());
  const int top = Top(*kd), per = Per_block(*kd);
  int e = 10;
  for (const char* name : {"A", "B", "C"}) Put_entry(*kd, e++, 0, name, "", 0, per, {top});
  Read_dir_kd(*kd);
  const auto plan = Plan_repairs(*kd, {.keep = {Key(0, "B", "")}});
  EXPECT_EQ(Applied_kinds(plan).size(), plan.size());
  Apply_repairs(*kd, plan);
  EXPECT_TRUE(Check_directory(*kd).empty());
  EXPECT_EQ(Bytes_of(*kd, Key(0, "B", "")), Records_of(*kd, {top}));
  EXPECT_EQ(kd->Entry(10)[RC_byte], 0);
  EXPECT_EQ(kd->Entry(12)[RC_byte], 0);
}

TEST_P(Dir_repair, ACountAbove128IsCutBeforeABlockPastTheLastCutsItFurther) {
  auto kd = Disk(*GetParam());
  const int per = Per_block(*kd);
  Put_full(*kd, 10, "R", 200);
  Set_block_number(*GetParam(), kd->Entry(10) + Blocks_byte, 3, GetParam()->max_blok);
  Read_dir_kd(*kd);
  const auto plan = Plan_repairs(*kd, {});
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].action, Action::Cut_records);
  EXPECT_EQ(plan[0].files[0].records_lost, 200 - 128);
  EXPECT_EQ(plan[1].action, Action::Drop_block);
  EXPECT_EQ(plan[1].files[0].records_lost, 128 - 3 * per);
  Apply_repairs(*kd, plan);
  EXPECT_EQ(kd->Entry(10)[RC_byte], 3 * per);
  EXPECT_TRUE(Check_directory(*kd).empty());
}

TEST_P(Dir_repair, AnExtentThreeTimesMakesTwoLostFiles) {
  auto kd = Disk(*GetParam());
  const int top = Top(*kd), per = Per_block(*kd);
  for (int e : {10, 11, 12}) Put_entry(*kd, e, 0, "E", "DAT", 0, per, {top - (e - 10)});
  Read_dir_kd(*kd);
  const auto plan = Plan_repairs(*kd, {});
  ASSERT_EQ(plan.size(), 3u);  // entries 10 and 11, 10 and 12, 11 and 12
  EXPECT_EQ(plan[0].new_key, Lost1);
  EXPECT_EQ(plan[1].new_key, Key(0, "LOST0002", "$$$"));
  // The last pair was parted by the repair before.
  EXPECT_EQ(plan[2].files[0].key, Key(0, "E", "DAT"));
  EXPECT_EQ(plan[2].new_key, Key(0, "LOST0002", "$$$"));
  EXPECT_TRUE(plan[2].changes.empty());
  Apply_repairs(*kd, plan);
  EXPECT_TRUE(Check_directory(*kd).empty());
  EXPECT_EQ(Bytes_of(*kd, Key(0, "E", "DAT")), Records_of(*kd, {top}));
  EXPECT_EQ(Bytes_of(*kd, Lost1), Records_of(*kd, {top - 1}));
  EXPECT_EQ(Bytes_of(*kd, Key(0, "LOST0002", "$$$")), Records_of(*kd, {top - 2}));
}

TEST_P(Dir_repair, LostFilesTakeTheNextFreeNumberAndKeepTheirRecords) {
  auto kd = Disk(*GetParam());
  const int top = Top(*kd), per = Per_block(*kd);
  ASSERT_EQ(Add_bytes(*kd, "LOST0001", "$$$", Pattern(300, 4)), Add_outcome::Ok);
  Put_entry(*kd, 10, 0, "X", "COM", 1, per, {top});
  Put_entry(*kd, 11, 2, "Y", "COM", 3, 2 * per, {top - 1, top - 2});
  Read_dir_kd(*kd);
  const auto lost1 = Bytes_of(*kd, Lost1);
  const auto plan = Plan_repairs(*kd, {});
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].new_key, Key(0, "LOST0002", "$$$"));
  EXPECT_EQ(plan[0].files[0].key, Key(0, "X", "COM"));
  EXPECT_EQ(plan[1].new_key, Key(0, "LOST0003", "$$$"));
  EXPECT_EQ(plan[1].files[0].key, Key(2, "Y", "COM"));
  ASSERT_EQ(plan[1].changes.size(), 1u);
  EXPECT_EQ(plan[1].changes[0].entry, 11);
  Apply_repairs(*kd, plan);
  EXPECT_TRUE(Check_directory(*kd).empty());
  EXPECT_EQ(Bytes_of(*kd, Lost1), lost1);
  EXPECT_EQ(Bytes_of(*kd, Key(0, "LOST0002", "$$$")), Records_of(*kd, {top}));
  EXPECT_EQ(Bytes_of(*kd, Key(0, "LOST0003", "$$$")), Records_of(*kd, {top - 1, top - 2}));
}

TEST_P(Dir_repair, EntriesMovedFromAnotherSystemsUserAreaAreRepairedInTheSamePlan) {
  auto kd = Disk(*GetParam());
  const int top = Top(*kd), per = Per_block(*kd);
  // In user 0x13: a NOTE.TXT whose extent 0 clashes with 3:NOTE.TXT's once moved to 3, with a
  // block past the last, and a B.COM that shares 3:NOTE.TXT's first block.
  Put_entry(*kd, 10, 0x13, "NOTE", "TXT", 0, 2 * per, {top, top + 5});
  const int note_first = Block_number(*GetParam(), kd->Entry(1) + Blocks_byte, 0);
  Put_entry(*kd, 11, 0x13, "B", "COM", 0, per, {note_first});
  Read_dir_kd(*kd);
  const auto note = Bytes_of(*kd, Note), good = Bytes_of(*kd, Good);
  const Repair_options options{.users_16_31_to = 3, .keep = {Note}};
  const auto plan = Plan_repairs(*kd, options);
  EXPECT_EQ(Applied_kinds(plan),
            (std::vector<int>{static_cast<int>(Kind::Bad_user), static_cast<int>(Kind::Bad_user),
                              static_cast<int>(Kind::Block_outside), static_cast<int>(Kind::Block_shared),
                              static_cast<int>(Kind::Extent_twice)}));
  Apply_repairs(*kd, plan);
  EXPECT_TRUE(Check_directory(*kd).empty());
  EXPECT_TRUE(Plan_repairs(*kd, options).empty());
  EXPECT_EQ(Bytes_of(*kd, Note), note);
  EXPECT_EQ(Bytes_of(*kd, Good), good);
  EXPECT_EQ(Bytes_of(*kd, Lost1), Records_of(*kd, {top}));
  EXPECT_EQ(Bytes_of(*kd, Key(3, "B", "COM")), std::vector<uint8_t>{});
}

// Random damage to a directory of files of several extents: the plan and its application
// stay inside the directory, and what is left after it is only what a plan reports.
TEST_P(Dir_repair, RandomDamageIsRepairedInOnePlan) {
  auto base = Blank_state(*GetParam());
  ASSERT_EQ(Add_bytes(*base, "GAME", "COM", Pattern(40000)), Add_outcome::Ok);
  ASSERT_EQ(Add_bytes(*base, "NOTE", "TXT", Pattern(3000, 2), 3), Add_outcome::Ok);
  ASSERT_EQ(Add_bytes(*base, "DATA", "BIN", Pattern(20000, 3), 1), Add_outcome::Ok);
  ASSERT_EQ(Add_bytes(*base, "LEVEL", "DAT", Pattern(9000, 4)), Add_outcome::Ok);
  const int entries = GetParam()->dir_entries;
  for (unsigned seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    KD_state kd = *base;
    // Mostly the first entries, which hold the files, and their user, extent and count bytes.
    for (unsigned flips = 1 + rng() % 8; flips > 0; --flips) {
      const unsigned among = rng() % 2 ? 12 : static_cast<unsigned>(entries);
      const int e = static_cast<int>(rng() % among);
      const int header[] = {User_byte, EX_byte, RC_byte, static_cast<int>(rng() % Entry_size)};
      const int byte = header[rng() % 4];
      const bool one_bit = rng() % 2;  // a user area 16..31, a neighbouring extent or block
      kd.Entry(e)[byte] ^= static_cast<uint8_t>(one_bit ? 1 << rng() % 8 : 1 + rng() % 255);
    }
    Read_dir_kd(kd);
    Repair_options options;
    if (seed % 2) options.users_16_31_to = static_cast<uint8_t>(seed % 16);
    if (seed % 3 == 0) options.keep = {Key(0, "GAME", "COM")};
    const auto plan = Plan_repairs(kd, options);
    for (const Repair& r : plan)
      for (const Entry_change& change : r.changes) ASSERT_TRUE(change.entry >= 0 && change.entry < entries);
    Apply_repairs(kd, plan);
    EXPECT_TRUE(Applied_kinds(Plan_repairs(kd, options)).empty());
    for (const Dir_problem& p : Check_directory(kd))
      EXPECT_TRUE(p.kind == Kind::Bad_user || p.kind == Kind::Block_shared || p.kind == Kind::Extent_missing)
          << static_cast<int>(p.kind) << " at entry " << p.entry;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Dir_repair, ::testing::Values(&Quasi_disk, &Floppy_80));

}  // namespace
}  // namespace kd
