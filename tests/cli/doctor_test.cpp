// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool's image doctor run as a process on both layouts: deleted files listed and brought
// back all or none, each directory problem with its repair and its dry run, and salvage of
// files of no image's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using kd::test::Add_bytes;
using kd::test::Pattern;
using kd::test::Put_entry;
using kd::test::Read_file;
using kd::test::Write_file;

using kd::test::Case;
using kd::test::Result;

std::unique_ptr<kd::KD_state> Scanned(const std::vector<uint8_t>& bytes) {
  auto kd = std::make_unique<kd::KD_state>(*kd::Layout_of_size(static_cast<int64_t>(bytes.size())));
  std::copy(bytes.begin(), bytes.end(), kd->KD_image.begin());
  kd::Read_dir_kd(*kd);
  return kd;
}

std::vector<int> Blocks_of_entries(const kd::KD_state& kd, std::initializer_list<int> entries) {
  std::vector<int> blocks;
  for (int e : entries) kd::For_data_blocks(*kd.layout, kd.Entry(e), [&](int b) { blocks.push_back(b); });
  return blocks;
}

class Doctor : public kd::test::Kdtool_process, public ::testing::WithParamInterface<const kd::Layout*> {
 protected:
  int Per_block() const { return GetParam()->records_per_block; }
  std::vector<uint8_t> Image() { return Read_file(dir.Path("a.img")); }
  // The bytes that kdtool get gives of a file of a.img, or "" when it fails.
  std::string Got(const std::string& name) {
    const Result r = Run("get a.img " + name + " -");
    return r.status == 0 ? r.out : "";
  }
};

// Entries 0..6: OLD.DAT of one block, 3:GAME.COM of three extents, A.TXT in users 0 and 2,
// KEEP.TXT; all but KEEP.TXT deleted by rm, then NEW.BIN added in two blocks: OLD.DAT's
// entry and block, and GAME.COM's first block.
class Deletions : public Doctor {
 protected:
  void SetUp() override {
    auto kd = kd::test::Blank_state(*GetParam());
    ASSERT_EQ(Add_bytes(*kd, "OLD", "DAT", Pattern(Per_block() * 128, 1)), kd::Add_outcome::Ok);
    ASSERT_EQ(Add_bytes(*kd, "GAME", "COM", Pattern(40000, 2), 3), kd::Add_outcome::Ok);
    ASSERT_EQ(Add_bytes(*kd, "A", "TXT", Pattern(300, 3)), kd::Add_outcome::Ok);
    ASSERT_EQ(Add_bytes(*kd, "A", "TXT", Pattern(300, 4), 2), kd::Add_outcome::Ok);
    ASSERT_EQ(Add_bytes(*kd, "KEEP", "TXT", Pattern(1000, 5)), kd::Add_outcome::Ok);
    game = Blocks_of_entries(*kd, {1, 2, 3});
    a0 = Blocks_of_entries(*kd, {4})[0];
    a2 = Blocks_of_entries(*kd, {5})[0];
    const auto records = [&](uint8_t user, const std::string& name, const std::string& ext) {
      const auto bytes = *kd::test::Copy_out_bytes(*kd, kd::Listed_slot(*kd, kd::test::Key(user, name, ext)));
      return std::string(bytes.begin(), bytes.end());
    };
    original = {{"0:A.TXT", records(0, "A", "TXT")}, {"2:A.TXT", records(2, "A", "TXT")}};
    Write_file(dir.Path("a.img"), {kd->KD_image.begin(), kd->KD_image.end()});
    ASSERT_EQ(Run("rm a.img OLD.DAT 3:GAME.COM A.TXT 2:A.TXT").status, 0);
    Write_file(dir.Path("new.bin"), Pattern(2 * Per_block() * 128, 6));
    ASSERT_EQ(Run("add a.img new.bin").status, 0);
    const auto after = Scanned(Image());
    ASSERT_EQ(Blocks_of_entries(*after, {0})[1], game[0]) << "NEW.BIN takes GAME.COM's first block";
    for (size_t i = 1; i < game.size(); ++i) ASSERT_EQ(game[i], game[0] + static_cast<int>(i));
  }
  // GAME.COM's first block and its records, no longer its own.
  std::string Lost() const {
    return "block " + std::to_string(game[0]) + " (records 0.." + std::to_string(Per_block() - 1) + ")";
  }
  std::vector<int> game;                        // GAME.COM's blocks
  int a0 = 0, a2 = 0;                           // the blocks of 0:A.TXT and 2:A.TXT
  std::map<std::string, std::string> original;  // the A.TXT files' records before rm, by U:NAME
};

TEST_P(Deletions, LsDeletedNumbersTheCandidatesAndSaysHowTheyDiffer) {
  const std::string a_size = GetParam()->is_floppy ? "2K" : "1K";
  const std::string listing =
      "#1 GAME     COM  40K partly overwritten, entries 1..3, extents 0..2, blocks " + std::to_string(game.front()) +
      ".." + std::to_string(game.back()) + "; " + Lost() +
      " no longer its own\n"
      "#2 A        TXT   " +
      a_size + " whole, entry 4, extent 0, block " + std::to_string(a0) +
      "; A.TXT deleted twice: #2, #3\n"
      "#3 A        TXT   " +
      a_size + " whole, entry 5, extent 0, block " + std::to_string(a2) +
      "; A.TXT deleted twice: #2, #3\n";
  Expect({"ls a.img --deleted", 0, listing, ""});
  Expect({"ls a.img --deleted 'A*.TXT' '#1'", 0, listing, ""});  // names select; numbers stay
  Expect({"ls a.img --deleted KEEP.TXT", 1, "", "kdtool: no such deleted file: KEEP.TXT (kdtool ls a.img --deleted lists them)\n"});
  std::string blocks;
  for (int b : game) blocks += (blocks.empty() ? "" : ",") + std::to_string(b);
  const std::string records = std::to_string(Per_block() - 1);
  Expect({"ls a.img --deleted --json '#1' '#3'", 0,
          "{\"deleted\":[{\"number\":1,\"name\":\"GAME\",\"ext\":\"COM\",\"records\":313,\"size_k\":40,"
          "\"state\":\"partly_overwritten\",\"entries\":[1,2,3],\"extents\":[0,1,2],\"blocks\":[" +
              blocks +
              "],\"overwritten\":[" + std::to_string(game[0]) + "],\"records_lost\":[[0," + records + "]]},"
                                                                                                      "{\"number\":3,\"name\":\"A\",\"ext\":\"TXT\",\"records\":3,\"size_k\":" +
              a_size.substr(0, 1) +
              ",\"state\":\"whole\",\"entries\":[5],\"extents\":[0],\"blocks\":[" + std::to_string(a2) +
              "],\"overwritten\":[],\"records_lost\":[]}]}\n",
          ""});
  // GAME.COM's first entry taken too: its first extent is gone.
  Write_file(dir.Path("big.bin"), Pattern(100, 7));
  ASSERT_EQ(Run("add a.img big.bin").status, 0);
  Expect({"ls a.img --deleted '#1'", 0,
          "#1 GAME     COM  24K incomplete (no extent 0), entries 2..3, extents 1..2, blocks " +
              std::to_string(game[0] + 128 / Per_block()) + ".." + std::to_string(game.back()) + "\n",
          ""});
}

TEST_P(Deletions, UndeleteBringsBackAllOrNone) {
  struct Row {
    std::vector<std::string> setup;  // kdtool command lines first
    Case run;
    std::map<std::string, std::string> back = {};  // U:NAME and the original it reads as
  };
  const std::string none = "kdtool: nothing is brought back (all or none)\n";
  const std::string overwritten = "kdtool: #1 GAME.COM: partly overwritten: " + Lost() +
                                  " no longer its own (--force brings it back all the same)\n";
  // clang-format off
  const Row rows[] = {
      {{}, {"undelete a.img '#2'", 0, "#2 A.TXT is back as 0:A.TXT\n", ""}, {{"0:A.TXT", original["0:A.TXT"]}}},
      {{}, {"undelete a.img '#3' --user 2", 0, "#3 A.TXT is back as 2:A.TXT\n", ""}, {{"2:A.TXT", original["2:A.TXT"]}}},
      {{}, {"undelete a.img '#3' --as 5:b.txt", 0, "#3 A.TXT is back as 5:B.TXT\n", ""}, {{"5:B.TXT", original["2:A.TXT"]}}},
      {{}, {"undelete a.img '#2' --as KEEP2.TXT --user 4", 0, "#2 A.TXT is back as 4:KEEP2.TXT\n", ""}, {{"4:KEEP2.TXT", original["0:A.TXT"]}}},
      {{}, {"undelete a.img GAME.COM", 1, "", overwritten + none}},
      {{}, {"undelete a.img 'G*.C?M' --force --user 3", 0, "#1 GAME.COM is back as 3:GAME.COM; " + Lost() + " no longer its own\n", ""}},
      {{}, {"undelete a.img '#2' GAME.COM --force", 0, "#1 GAME.COM is back as 0:GAME.COM; " + Lost() + " no longer its own\n#2 A.TXT is back as 0:A.TXT\n", ""},
       {{"0:A.TXT", original["0:A.TXT"]}}},
      {{}, {"undelete a.img '#2' GAME.COM", 1, "", overwritten + none}},  // A.TXT would come back: all or none
      {{"add a.img big.bin"}, {"undelete a.img GAME.COM --force", 1, "", "kdtool: #1 GAME.COM: incomplete (no extent 0): it cannot come back\n" + none}},
      {{}, {"undelete a.img A.TXT", 1, "", "kdtool: #3 A.TXT: #2 A.TXT comes back as 0:A.TXT too\n" + none}},
      {{}, {"undelete a.img '#2' '#3' '#2'", 1, "", "kdtool: #3 A.TXT: #2 A.TXT comes back as 0:A.TXT too\n" + none}},
      {{}, {"undelete a.img '#2' --as keep.txt", 1, "", "kdtool: #2 A.TXT: 0:KEEP.TXT exists (--as [U:]NAME or --user U brings it back beside it)\n" + none}},
      // Numbers are those of the listing as it is: 2:A.TXT's is #2 once 0:A.TXT is back.
      {{"undelete a.img '#2'"}, {"undelete a.img A.TXT", 1, "", "kdtool: #2 A.TXT: 0:A.TXT exists (--as [U:]NAME or --user U brings it back beside it)\n" + none}},
      {{}, {"undelete a.img A.TXT --as B.TXT", 1, "", "kdtool: --as brings back one deleted file; A.TXT names 2 files (#2 A.TXT, #3 A.TXT): name one by its #N\n"}},
      {{}, {"undelete a.img NOTE.TXT", 1, "", "kdtool: no such deleted file: NOTE.TXT (kdtool ls a.img --deleted lists them)\n"}},
      {{}, {"undelete a.img '#4'", 1, "", "kdtool: no such deleted file: #4 (kdtool ls a.img --deleted lists them)\n"}},
      {{}, {"undelete a.img 3:GAME.COM", 1, "", "kdtool: 3:GAME.COM: a deleted file keeps no user area (--user U brings it back into one)\n"}},
      {{}, {"undelete a.img '#2' --as 'B B'", 1, "", "kdtool: invalid name: B B (\" \" is not allowed; a new name takes A-Z, 0-9 and \".\")\n"}},
      {{}, {"undelete a.img '#2' '#3' --as B.TXT", 2, "", "kdtool: --as brings back one deleted file: one NAME or #N\n*"}},
      {{}, {"undelete a.img '#2' --user 16", 2, "", "kdtool: --user needs a user number, 0..15 or 0..F\n*"}},
  };
  // clang-format on
  Write_file(dir.Path("big.bin"), Pattern(100, 7));
  const auto start = Image();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.run.args);
    Write_file(dir.Path("a.img"), start);
    for (const std::string& step : row.setup) ASSERT_EQ(Run(step).status, 0) << step;
    const auto before = Image();
    Expect(row.run);
    if (row.run.status != 0) {
      EXPECT_EQ(Image(), before);
      continue;
    }
    for (const auto& [name, bytes] : row.back) EXPECT_EQ(Got(name), bytes) << name;
    EXPECT_EQ(Got("KEEP.TXT").size(), 1024u);
    // The checksum table recomputed; a file taken back with a block of another shares it.
    const bool forced = row.run.args.find("--force") != std::string::npos;
    const Result check = Run("check a.img");
    EXPECT_EQ(check.status, forced ? 1 : 0) << check.out;
    if (!forced) {
      EXPECT_EQ(check.out, (GetParam()->checksums ? "checksums: ok\n" : "") + std::string("directory: ok\n"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Deletions, ::testing::Values(&kd::Quasi_disk, &kd::Floppy_80));

// GOOD.COM and 3:NOTE.TXT, sound, from the low blocks; damage lies in entries 10 and up and
// in the top blocks.
class Repairs : public Doctor {};

struct Repair_case {
  const char* what;
  std::function<void(kd::KD_state&, int top, int per)> damage;
  std::string options;
  int status;                                          // of the repair, and of check after it
  std::function<std::string(int top, int per)> lines;  // the problems and the repairs
  std::string left;                                    // the summary's end: what the repair leaves
};

// clang-format off
const Repair_case Repair_cases[] = {
    {"a block past the last",
     [](kd::KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, 3 * per, {top, top + 8, top - 1}); }, "", 0,
     [](int top, int per) {
       return "directory: entry 10: block " + std::to_string(top + 8) + " of 0:C.DAT is outside the data blocks 2.." +
              std::to_string(top) + "\nrepair: entry 10: 0:C.DAT loses block " + std::to_string(top + 8) + " (" +
              std::to_string(2 * per) + " records cut)\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"a block listed twice",
     [](kd::KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 0, 3 * per, {top, top - 1, top}); }, "", 0,
     [](int top, int per) {
       return "directory: entry 10: block " + std::to_string(top) + " is listed twice in 0:C.DAT\n"
              "repair: entry 10: 0:C.DAT keeps block " + std::to_string(top) + " once (" + std::to_string(per) +
              " records cut)\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"a block of two files, no keeper",
     [](kd::KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "C", "DAT", 0, 2 * per, {top - 1, top});
       Put_entry(kd, 11, 0, "D", "DAT", 0, per, {top});
     }, "", 1,
     [](int top, int per) {
       const std::string t = std::to_string(top);
       return "directory: entries 10, 11: block " + t + " is claimed by 0:C.DAT and 0:D.DAT\n"
              "repair: entries 10, 11: nothing changed: --keep NAME gives block " + t + " to one of them (0:C.DAT would lose " +
              std::to_string(per) + " records, 0:D.DAT " + std::to_string(per) + ")\ndirectory: 0 repairs ";
     }, "1 problem"},
    {"a block of two files, one kept",
     [](kd::KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "C", "DAT", 0, 2 * per, {top - 1, top});
       Put_entry(kd, 11, 0, "D", "DAT", 0, per, {top});
     }, " --keep d.dat", 0,
     [](int top, int per) {
       const std::string t = std::to_string(top);
       return "directory: entries 10, 11: block " + t + " is claimed by 0:C.DAT and 0:D.DAT\n"
              "repair: entries 10, 11: block " + t + " stays with 0:D.DAT; 0:C.DAT loses it (" + std::to_string(per) +
              " records cut)\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"an extent of too many records",
     [](kd::KD_state& kd, int top, int) { Put_entry(kd, 10, 0, "C", "DAT", 0, 200, {top}); }, "", 0,
     [](int, int) {
       return "directory: entry 10: 0:C.DAT has an extent of 200 records (at most 128)\n"
              "repair: entry 10: 0:C.DAT: the extent is cut to 128 records (72 records cut)\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"no extent 0",
     [](kd::KD_state& kd, int top, int per) { Put_entry(kd, 10, 0, "C", "DAT", 1, per, {top}); }, "", 0,
     [](int, int) {
       return "directory: entry 10: 0:C.DAT has extents but no extent 0\n"
              "repair: entry 10: the extents of 0:C.DAT become 0:LOST0001.$$$, numbered from 0\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"an extent twice",
     [](kd::KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "C", "DAT", 0, per, {top});
       Put_entry(kd, 11, 0, "C", "DAT", 0, per, {top - 1});
     }, "", 0,
     [](int, int) {
       return "directory: entries 10, 11: 0:C.DAT has extent 0 twice\n"
              "repair: entries 10, 11: the second extent 0 of 0:C.DAT becomes 0:LOST0001.$$$\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"an extent missing",
     [](kd::KD_state& kd, int top, int per) {
       Put_entry(kd, 10, 0, "C", "DAT", 0, per, {top});
       Put_entry(kd, 11, 0, "C", "DAT", 2, per, {top - 1});
     }, "", 1,
     [](int, int) {
       return "directory: entry 10: 0:C.DAT has no extent 1 but a later one\n"
              "repair: entry 10: nothing changed: 0:C.DAT reads up to the missing extent\ndirectory: 0 repairs ";
     }, "1 problem"},
    {"a bad user byte of no block",
     [](kd::KD_state& kd, int, int) { Put_entry(kd, 10, 0x41, "JUNK", "", 0, 0); }, "", 0,
     [](int, int) {
       return "directory: entry 10: user byte 0x41 is neither a user number nor free (the listing passes over it)\n"
              "repair: entry 10: the entry is freed: it lists no block\ndirectory: 1 repair ";
     }, "the directory is sound"},
    {"user 17 kept",
     [](kd::KD_state& kd, int top, int per) { Put_entry(kd, 10, 0x11, "OTHER", "COM", 0, per, {top}); }, "", 1,
     [](int, int) {
       return "directory: entry 10: user byte 0x11 is neither a user number nor free (the listing passes over it)\n"
              "repair: entry 10: nothing changed: it may be another system's user area (--users-16-31-to U moves it there)\n"
              "directory: 0 repairs ";
     }, "1 problem"},
    {"user 17 moved",
     [](kd::KD_state& kd, int top, int per) { Put_entry(kd, 10, 0x11, "OTHER", "COM", 0, per, {top}); }, " --users-16-31-to 5", 0,
     [](int, int) {
       return "directory: entry 10: user byte 0x11 is neither a user number nor free (the listing passes over it)\n"
              "repair: entry 10: 11:OTHER.COM moves to 5:OTHER.COM\ndirectory: 1 repair ";
     }, "the directory is sound"},
};
// clang-format on

TEST_P(Repairs, EachProblemGetsOneRepairListedFirstAndItsDryRunChangesNothing) {
  for (const Repair_case& c : Repair_cases) {
    SCOPED_TRACE(c.what);
    auto kd = kd::test::Blank_state(*GetParam());
    ASSERT_EQ(Add_bytes(*kd, "GOOD", "COM", Pattern(5000)), kd::Add_outcome::Ok);
    ASSERT_EQ(Add_bytes(*kd, "NOTE", "TXT", Pattern(20000, 2), 3), kd::Add_outcome::Ok);
    const int top = GetParam()->max_blok - 1;
    c.damage(*kd, top, Per_block());
    kd::Refresh_after_change(*kd);  // the checksums sound: only the directory is wrong
    Write_file(dir.Path("a.img"), {kd->KD_image.begin(), kd->KD_image.end()});
    const auto before = Image();
    const std::string good = Got("GOOD.COM"), note = Got("3:NOTE.TXT");
    const std::string checksums = GetParam()->checksums ? "checksums: ok\n" : "";
    const std::string lines = checksums + c.lines(top, Per_block());
    const std::string planned = c.left == "the directory is sound" ? "the directory would be sound" : c.left + " would be left";
    const std::string made = c.left == "the directory is sound" ? c.left : c.left + " left";
    Expect({"check a.img --repair-dir --dry-run" + c.options, c.status,
            lines + "planned, nothing changed (--dry-run); " + planned + "\n", ""});
    EXPECT_EQ(Image(), before);
    Expect({"check a.img --repair-dir" + c.options, c.status, lines + "made; " + made + "\n", ""});
    EXPECT_EQ(Run("check a.img").status, c.status);
    EXPECT_EQ(c.status == 0, Run("check a.img").out == checksums + "directory: ok\n");
    EXPECT_EQ(Got("GOOD.COM"), good);
    EXPECT_EQ(Got("3:NOTE.TXT"), note);
  }
}

TEST_P(Repairs, OptionsGoWithRepairDirAndKeepNamesAFile) {
  auto kd = kd::test::Blank_state(*GetParam());
  ASSERT_EQ(Add_bytes(*kd, "GOOD", "COM", Pattern(5000)), kd::Add_outcome::Ok);
  Write_file(dir.Path("a.img"), {kd->KD_image.begin(), kd->KD_image.end()});
  const std::string checksums = GetParam()->checksums ? "checksums: ok\n" : "";
  Expect({"check a.img --repair-dir", 0, checksums + "directory: ok\n", ""});
  Expect({"check a.img --repair-dir --keep GOOD.COM", 0, checksums + "directory: ok\n", ""});
  Expect({"check a.img --repair-dir --keep NOPE.COM", 1, "", "kdtool: no such file: NOPE.COM\n"});
  Expect({"check a.img --dry-run", 2, "", "kdtool: --dry-run goes with --repair-dir\n*"});
  Expect({"check a.img --repair --keep GOOD.COM", 2, "", "kdtool: --keep goes with --repair-dir\n*"});
  Expect({"check a.img --repair-dir --users-16-31-to 16", 2, "", "kdtool: --users-16-31-to needs a user number, 0..15 or 0..F\n*"});
}

INSTANTIATE_TEST_SUITE_P(Layouts, Repairs, ::testing::Values(&kd::Quasi_disk, &kd::Floppy_80));

// A quasi-disk repaired with its checksum table wrong: the table is rewritten with the
// directory, and said so.
TEST_F(Repairs, ARepairRewritesAWrongChecksumTableAndSaysSo) {
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 10, 0x41, "JUNK", "", 0, 0);
  kd::Refresh_after_change(*kd);
  kd->KD_image[kd::Checksum_table] ^= 1;
  Write_file(dir.Path("a.img"), {kd->KD_image.begin(), kd->KD_image.end()});
  const std::string found =
      "checksums: 1 sector wrong: sector 0 (the directory)\n"
      "directory: entry 10: user byte 0x41 is neither a user number nor free (the listing passes over it)\n"
      "repair: entry 10: the entry is freed: it lists no block\n";
  Expect({"check a.img --repair-dir --dry-run", 0, found + "directory: 1 repair planned, nothing changed (--dry-run); the directory would be sound\n"
                                                           "the checksum table would be rewritten for 1 sector (the directory): its data may still be damaged\n",
          ""});
  Expect({"check a.img --repair-dir", 0, found + "directory: 1 repair made; the directory is sound\n"
                                                 "checksum table rewritten for 1 sector (the directory): its data may still be damaged\n",
          ""});
  Expect({"check a.img", 0, "checksums: ok\ndirectory: ok\n", ""});
}

// A file of two disks repaired in one run and one write: each disk's plan of its own.
TEST_F(Repairs, EveryDiskOfAFileGetsItsOwnRepairs) {
  auto one = kd::test::Blank_state(), two = kd::test::Blank_state();
  Put_entry(*one, 10, 0x41, "JUNK", "", 0, 0);
  const int top = kd::Quasi_disk.max_blok - 1;
  Put_entry(*two, 10, 0, "C", "DAT", 0, 8, {top});
  Put_entry(*two, 11, 0, "D", "DAT", 0, 8, {top});
  kd::Refresh_after_change(*one);
  kd::Refresh_after_change(*two);
  two->KD_image[kd::Checksum_table] ^= 1;
  std::vector<uint8_t> file(one->KD_image.begin(), one->KD_image.end());
  file.insert(file.end(), two->KD_image.begin(), two->KD_image.end());
  Write_file(dir.Path("r.bin"), file);
  const std::string t = std::to_string(top);
  const std::string disk_1 =
      "disk 1:\nchecksums: ok\n"
      "directory: entry 10: user byte 0x41 is neither a user number nor free (the listing passes over it)\n"
      "repair: entry 10: the entry is freed: it lists no block\n";
  const std::string disk_2 =
      "disk 2:\nchecksums: 1 sector wrong: sector 0 (the directory)\n"
      "directory: entries 10, 11: block " +
      t +
      " is claimed by 0:C.DAT and 0:D.DAT\n"
      "repair: entries 10, 11: nothing changed: --keep NAME gives block " +
      t +
      " to one of them (0:C.DAT would lose 8 records, 0:D.DAT 8)\n";
  Expect({"check r.bin --repair-dir --dry-run", 1,
          disk_1 + "directory: 1 repair planned, nothing changed (--dry-run); the directory would be sound\n" + disk_2 +
              "directory: 0 repairs planned, nothing changed (--dry-run); 1 problem would be left\n"
              "--repair would rewrite the checksum table for 1 sector (the directory): its data may still be damaged\n",
          ""});
  EXPECT_EQ(Read_file(dir.Path("r.bin")), file);
  Expect({"check r.bin --repair-dir --keep D.DAT", 2, "", "kdtool: --keep goes with --disk K in a file of several disks\n*"});
  Expect({"check r.bin --repair-dir --repair", 1,
          disk_1 + "directory: 1 repair made; the directory is sound\n" + disk_2 +
              "directory: 0 repairs made; 1 problem left\n"
              "checksum table rewritten for 1 sector (the directory): its data may still be damaged\n",
          ""});
  Expect({"check r.bin --disk 1", 0, "checksums: ok\ndirectory: ok\n", ""});
  Expect({"check r.bin --disk 2 --repair-dir --keep D.DAT", 0, "checksums: ok\n*", ""});
  Expect({"check r.bin", 0, "disk 1:\nchecksums: ok\ndirectory: ok\ndisk 2:\nchecksums: ok\ndirectory: ok\n", ""});
}

class Salvage : public kd::test::Kdtool_process {
 protected:
  // A quasi-disk with a file, its checksums sound.
  std::vector<uint8_t> Quasi_disk() {
    auto kd = kd::test::Blank_state();
    EXPECT_EQ(Add_bytes(*kd, "GAME", "COM", Pattern(30000)), kd::Add_outcome::Ok);
    return {kd->KD_image.begin(), kd->KD_image.end()};
  }
};

TEST_F(Salvage, MakesAnImageOfTheNearestSizeAndSaysWhatItDid) {
  const auto image = Quasi_disk();
  auto header = Pattern(128, 9);
  header.insert(header.end(), image.begin(), image.end());
  auto junk = image;
  junk.resize(kd::Image_size + 128, 0x1A);
  auto short_image = image;
  short_image.resize(200000);
  auto floppy_state = kd::test::Blank_state(kd::Floppy_80);
  ASSERT_EQ(Add_bytes(*floppy_state, "GAME", "COM", Pattern(30000)), kd::Add_outcome::Ok);
  std::vector<uint8_t> floppy(floppy_state->KD_image.begin(), floppy_state->KD_image.end());
  auto short_floppy = floppy;
  short_floppy.resize(floppy.size() - 1000);
  struct Row {
    std::vector<uint8_t> in;
    std::string options, out;
    std::vector<uint8_t> made;  // OUT's bytes
  };
  auto padded = short_image;
  padded.resize(kd::Image_size, 0xE5);
  auto padded_floppy = short_floppy;
  padded_floppy.resize(floppy.size(), 0xE5);
  const Row rows[] = {
      {header, "",
       "in.bin: 262,272 bytes; out.edd: a quasi-disk image, 262,144 bytes\nskipped a header of 128 bytes\n"
       "directory: found where the layout puts it\nkdtool check out.edd tells the rest\n",
       image},
      {junk, "",
       "in.bin: 262,272 bytes; out.edd: a quasi-disk image, 262,144 bytes\ncut 128 bytes at the end\n"
       "directory: found where the layout puts it\nkdtool check out.edd tells the rest\n",
       image},
      {short_image, "",
       "in.bin: 200,000 bytes; out.edd: a quasi-disk image, 262,144 bytes\nadded 62,144 bytes of 0xE5\n"
       "directory: lost: it would lie in the bytes added\n"
       "checksums: 1888 sectors wrong; kdtool check out.edd --repair rewrites the table\n"
       "kdtool check out.edd tells the rest\n",
       padded},
      {short_floppy, "",
       "in.bin: 818,200 bytes; out.edd: a floppy of 80 cylinders, 819,200 bytes\nadded 1,000 bytes of 0xE5\n"
       "directory: found where the layout puts it\nkdtool check out.edd tells the rest\n",
       padded_floppy},
      {short_floppy, " --floppy 82",
       "in.bin: 818,200 bytes; out.edd: a floppy of 82 cylinders, 839,680 bytes\nadded 21,480 bytes of 0xE5\n"
       "directory: found where the layout puts it\nkdtool check out.edd tells the rest\n",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.out);
    Write_file(dir.Path("in.bin"), row.in);
    std::filesystem::remove(dir.Path("out.edd"));
    Expect({"salvage in.bin out.edd" + row.options, 0, row.out, ""});
    EXPECT_EQ(Read_file(dir.Path("in.bin")), row.in);
    if (!row.made.empty()) {
      EXPECT_EQ(Read_file(dir.Path("out.edd")), row.made);
    }
  }
  // The padded quasi-disk's table mended as it says.
  Write_file(dir.Path("in.bin"), short_image);
  std::filesystem::remove(dir.Path("out.edd"));
  ASSERT_EQ(Run("salvage in.bin out.edd").status, 0);
  ASSERT_EQ(Run("check out.edd --repair").status, 0);
  Expect({"check out.edd", 0, "checksums: ok\ndirectory: ok\n", ""});
}

TEST_F(Salvage, NeverWritesInAndMakesOutOnlyWhereNoFileIsUnlessForced) {
  auto in = Quasi_disk();
  in.resize(200000);
  Write_file(dir.Path("in.bin"), in);
  Write_file(dir.Path("out.edd"), {1, 2, 3});
  Expect({"salvage in.bin out.edd", 1, "", "kdtool: host file exists: out.edd (--force replaces it)\n"});
  EXPECT_EQ(Read_file(dir.Path("out.edd")), (std::vector<uint8_t>{1, 2, 3}));
  Expect({"salvage in.bin out.edd --force", 0, "in.bin: 200,000 bytes; *", ""});
  EXPECT_EQ(Read_file(dir.Path("out.edd")).size(), static_cast<size_t>(kd::Image_size));
  Expect({"salvage in.bin in.bin --force", 1, "", "kdtool: in.bin is in.bin: salvage never writes the file it reads\n"});
  Expect({"salvage in.bin ./in.bin", 1, "", "kdtool: ./in.bin is in.bin: salvage never writes the file it reads\n"});
  Expect({"salvage out.edd x.edd", 1, "",
          "kdtool: out.edd is a quasi-disk image already (262,144 bytes): kdtool check out.edd tells what is wrong with it\n"});
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.edd")));
  Expect({"salvage nothere.bin x.edd", 1, "", "kdtool: no such image file: nothere.bin\n"});
  EXPECT_EQ(Read_file(dir.Path("in.bin")), in);
  // Every command that refuses the size says how salvage mends it.
  Expect({"ls in.bin", 1, "",
          "kdtool: not a quasi-disk or floppy image (size 200000; accepted: 262,144 bytes or 2 to 16 times that, "
          "819,200 or 839,680 for a floppy): in.bin; kdtool salvage in.bin OUT makes an image of the nearest size\n"});
  Expect({"rm in.bin X", 1, "", "kdtool: not a quasi-disk or floppy image (size 200000; *"});
  EXPECT_NE(Run("undelete in.bin '#1'").err.find("; kdtool salvage in.bin OUT makes an image of the nearest size\n"), std::string::npos);
  EXPECT_EQ(Read_file(dir.Path("in.bin")), in);
}

}  // namespace
