// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool map: the text and JSON maps of a disk's blocks, on both layouts and on a file of
// several disks.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/image_file.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using kd::test::Case;

class Map : public kd::test::Kdtool_process {};

// Draws the rows of free blocks that end a text map: each has the number of its first block and 16
// dots, the last one only last_line_blocks dots. Free_lines(32, 12, 13) gives rows 032 to 224, and
// the 12 dots of the last one end the map at block 235.
std::string Free_lines(int first, int last_line_blocks, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d ", first + 16 * i);
    text += number + std::string(i + 1 == lines ? last_line_blocks : 16, '.') + "\n";
  }
  return text;
}

TEST_F(Map, TextAndJsonOfEveryKindOfOwner) {
  Write_image(*kd::test::Disk_with_every_owner(kd::Quasi_disk), "q.edd");
  Write_image(*kd::test::Disk_with_every_owner(kd::Floppy_80), "f.fdd");
  const std::string quasi_text =
      "000 DD00000000000000\n"
      "016 000..1#.......?.\n"
      "         !\n" +
      Free_lines(32, 12, 13) +
      "0 0:A.COM  17 blocks  2-18\n"
      "1 0:B.TXT  2 blocks  21-22\n"
      "2 0:C.TXT  1 block  22-22\n"
      "free 214 blocks in 3 runs, largest 205\n";
  const std::string floppy_text =  // 2 K blocks: A.COM's first extent holds 8
      "000 DD000000000..1#.\n"
      "016 ......?.........\n" +
      Free_lines(32, 12, 22) +
      "0 0:A.COM  9 blocks  2-10\n"
      "1 0:B.TXT  2 blocks  13-14\n"
      "2 0:C.TXT  1 block  14-14\n"
      "free 366 blocks in 3 runs, largest 357\n";
  const Case cases[] = {
      {"map q.edd", 1, quasi_text, ""},
      {"map f.fdd", 1, floppy_text, ""},
      {"map q.edd --json", 1,
       "{\"blocks\":[{\"block\":0,\"owner\":\"directory\"},{\"block\":1,\"owner\":\"directory\"},"
       "{\"block\":2,\"owner\":\"file\",\"slot\":0},*",
       ""},
  };
  for (const Case& c : cases) Expect(c);
  const std::string json = Run("map q.edd --json").out;
  for (const char* part : {"{\"block\":19,\"owner\":\"free\"}", "{\"block\":22,\"owner\":\"files\",\"slots\":[1,2]}",
                           "{\"block\":30,\"owner\":\"unlisted\"}", "{\"block\":235,\"owner\":\"free\"}]",
                           "{\"slot\":1,\"user\":0,\"name\":\"B\",\"ext\":\"TXT\",\"blocks\":[21,22],\"listed_twice\":[]}",
                           "\"wrong_checksums\":[21]}\n"})
    EXPECT_NE(json.find(part), std::string::npos) << part;
  EXPECT_EQ(json.find("\"block\":236"), std::string::npos);
  EXPECT_NE(Run("map f.fdd --json").out.find("\"wrong_checksums\":[]}"), std::string::npos);
}

TEST_F(Map, ASoundDiskExitsZeroAndAFileOfSeveralDisksMapsEach) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(3000));
  kd::KS_kd(*kd);
  std::vector<uint8_t> two(kd->KD_image.begin(), kd->KD_image.end());
  two.resize(2 * kd::Image_size, 0);  // disk 2 never formatted
  kd::test::Write_file(dir.Path("two.edd"), two);
  const std::string disk_1 = "000 DD000...........\n" + Free_lines(16, 12, 14) +
                             "0 0:GAME.COM  3 blocks  2-4\nfree 231 blocks in 1 run, largest 231\n";
  const Case cases[] = {
      {"map two.edd", 1, "disk 1:\n" + disk_1 + "disk 2: not formatted\n", ""},  // as check fails
      {"map two.edd --disk 1", 0, disk_1, ""},
      {"map two.edd --json", 1, "{\"disks\":[{\"disk\":1,\"blocks\":[*", ""},
      {"map two.edd --disk 2", 1, "disk 2: not formatted\n", ""},
      {"map two.edd --disk 3", 2, "", "kdtool: --disk 3: two.edd holds 2 disks*"},
  };
  for (const Case& c : cases) Expect(c);
  EXPECT_NE(Run("map two.edd --json").out.find(",{\"disk\":2,\"formatted\":false}]}\n"), std::string::npos);
}

// map fails for each problem it shows exactly as check fails for it, and a sound disk passes both.
TEST_F(Map, ExitsAsCheckDoesForEveryProblemItShows) {
  struct Damage_case {
    const char* what;
    std::function<void(kd::KD_state&)> damage;  // done to a disk holding 0:A.COM in blocks 2..4
    bool behind_the_table;                      // done after the checksums were computed
    int status;
    std::string shown, json;  // a line of the map that shows it, a part of its JSON
  };
  const auto a_lists = [](std::vector<int> blocks) {
    return [blocks](kd::KD_state& kd) {
      int k = 3;  // after A.COM's own three
      for (int b : blocks) kd.Entry(0)[kd::Blocks_byte + k++] = static_cast<uint8_t>(b);
    };
  };
  // clang-format off
  const Damage_case cases[] = {
      {"none", [](kd::KD_state&) {}, false, 0, "0 0:A.COM  3 blocks  2-4\n", "\"listed_twice\":[]}"},
      {"a block one file lists twice", a_lists({3}), false, 1,
       "0 0:A.COM  3 blocks  2-4  block 3 listed twice\n", "\"blocks\":[2,3,4],\"listed_twice\":[3]}"},
      {"two blocks one file lists twice", a_lists({4, 2}), false, 1,
       "0 0:A.COM  3 blocks  2-4  blocks 2, 4 listed twice\n", "\"listed_twice\":[2,4]}"},
      {"a block of two files", [](kd::KD_state& kd) { kd::test::Put_entry(kd, 1, 0, "B", "", 0, 8, {4}); }, false, 1,
       "000 DD00#...........\n", "{\"block\":4,\"owner\":\"files\",\"slots\":[0,1]}"},
      {"an unlisted claim", [](kd::KD_state& kd) { kd::test::Put_entry(kd, 1, 0, "B", "", 1, 8, {6}); }, false, 1,
       "000 DD000.?.........\n", "{\"block\":6,\"owner\":\"unlisted\"}"},
      {"a wrong checksum", [](kd::KD_state& kd) { kd.KD_image[kd::Sector_offset(3 * 8)] ^= 1; }, true, 1,
       "000 DD000...........\n       !\n", "\"wrong_checksums\":[3]}"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = kd::test::Blank_state();
    kd::test::Add_bytes(*kd, "A", "COM", kd::test::Pattern(3000));
    if (!c.behind_the_table) c.damage(*kd);
    kd::KS_kd(*kd);
    if (c.behind_the_table) c.damage(*kd);
    Write_image(*kd);
    EXPECT_EQ(Run("check a.edd").status, c.status);
    const kd::test::Result map = Run("map a.edd"), json = Run("map a.edd --json");
    EXPECT_EQ(map.status, c.status);
    EXPECT_EQ(json.status, c.status);
    EXPECT_NE(map.out.find(c.shown), std::string::npos) << map.out;
    EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
  }
}

// The directory's D is no file's character: slot 13 takes the next letter, and the 128 slots
// of a floppy all have one of their own.
TEST_F(Map, TheDirectorysMarkIsNoFilesCharacter) {
  auto kd = kd::test::Blank_state(kd::Floppy_80);
  for (int e = 0; e < 128; ++e) kd::test::Put_entry(*kd, e, 0, "F" + std::to_string(e), "", 0, 16, {2 + e});
  Write_image(*kd, "f.fdd");
  const std::string text = Run("map f.fdd").out;
  EXPECT_EQ(text.substr(0, 21), "000 DD0123456789ABCE\n");
  for (const char* line : {"E 0:F13  1 block  15-15\n", "F 0:F14  1 block  16-16\n",
                           "\xD0\xAD 0:F127  1 block  129-129\n"})  // Э
    EXPECT_NE(text.find(line), std::string::npos) << line;
  std::set<std::string> characters;
  for (size_t at = text.find("\n0 0:F0"); at != std::string::npos; at = text.find('\n', at + 1))
    if (at + 1 < text.size() && text.compare(at + 1, 4, "free") != 0)
      characters.insert(text.substr(at + 1, text.find(' ', at + 1) - at - 1));
  EXPECT_EQ(characters.size(), 128u);
  EXPECT_EQ(characters.count("D"), 0u);
}

}  // namespace
