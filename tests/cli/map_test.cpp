// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool map: the text and JSON maps of a disk's blocks, on both layouts and on a file of
// several disks.
#include <gtest/gtest.h>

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

// Both disks exit with 1 although the floppy has no wrong checksum, so trouble among the owners is
// enough for that status. The "!" on the quasi disk stands under block 21: four characters of
// label, then five blocks after 16.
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
  // These parts may stand anywhere in the JSON. The "]" right after block 235 shows that the list
  // of blocks ends there.
  const std::string json = Run("map q.edd --json").out;
  for (const char* part : {"{\"block\":19,\"owner\":\"free\"}", "{\"block\":22,\"owner\":\"files\",\"slots\":[1,2]}",
                           "{\"block\":30,\"owner\":\"unlisted\"}", "{\"block\":235,\"owner\":\"free\"}]",
                           "{\"slot\":1,\"user\":0,\"name\":\"B\",\"ext\":\"TXT\",\"blocks\":[21,22]}",
                           "\"wrong_checksums\":[21]}\n"})
    EXPECT_NE(json.find(part), std::string::npos) << part;
  EXPECT_EQ(json.find("\"block\":236"), std::string::npos);
  EXPECT_NE(Run("map f.fdd --json").out.find("\"wrong_checksums\":[]}"), std::string::npos);
}

TEST_F(Map, ASoundDiskExitsZeroAndAFileOfSeveralDisksMapsEach) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(3000));
  // The checksums must be right before the image is copied, since the cases expect status 0.
  kd::KS_kd(*kd);
  std::vector<uint8_t> two(kd->KD_image.begin(), kd->KD_image.end());
  two.resize(2 * kd::Image_size, 0);  // disk 2 never formatted
  kd::test::Write_file(dir.Path("two.edd"), two);
  // 3000 bytes fill three blocks of 1 K, 2 to 4, which leaves 236 - 2 - 3 = 231 free.
  const std::string disk_1 = "000 DD000...........\n" + Free_lines(16, 12, 14) +
                             "0 0:GAME.COM  3 blocks  2-4\nfree 231 blocks in 1 run, largest 231\n";
  const Case cases[] = {
      {"map two.edd", 0, "disk 1:\n" + disk_1 + "disk 2: not formatted\n", ""},
      {"map two.edd --disk 1", 0, disk_1, ""},
      {"map two.edd --json", 0, "{\"disks\":[{\"disk\":1,\"blocks\":[*", ""},
      {"map two.edd --disk 3", 2, "", "kdtool: --disk 3: two.edd holds 2 disks*"},
  };
  for (const Case& c : cases) Expect(c);
  // The starred JSON case covers the start only, so the entry of the unformatted disk at the end
  // is looked up here.
  EXPECT_NE(Run("map two.edd --json").out.find(",{\"disk\":2,\"formatted\":false}]}\n"), std::string::npos);
}

}  // namespace
