// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool on files of several quasi-disks, laid out as emulators keep them: disk k at
// (k - 1) * 262,144, no header, a disk never formatted all zero bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "kd/checksum.h"
#include "kd/image_file.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using kd::test::Case;
using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Write_file;

// The tests write Mixed() or a file made by kdtool to the test folder, run commands on it, and
// compare the file's bytes disk by disk, so a change that strays into a neighbouring disk shows
// up.
class Disk_file : public kd::test::Kdtool_process {
 protected:
  // Four disks: 1 holds GAME.COM, 2 was never formatted, 3 holds DATA.BIN with one wrong
  // checksum, 4 is blank.
  std::vector<uint8_t> Mixed() {
    auto one = kd::test::Blank_state();
    kd::test::Add_bytes(*one, "GAME", "COM", Pattern(500));
    // The checksums are brought up to date after the file is added; check is expected to find this
    // disk in order.
    kd::KS_kd(*one);
    auto three = kd::test::Blank_state();
    kd::test::Add_bytes(*three, "DATA", "BIN", Pattern(3000, 3));  // blocks 2..4
    kd::KS_kd(*three);
    // This comes after KS_kd, so the table still describes the old byte. XOR with a nonzero value
    // surely changes the byte, and the same XOR later restores it. Sector 17 lies in DATA.BIN,
    // which is the file check has to name.
    three->KD_image[kd::Sector_offset(17) + 1] ^= 0x55;
    const auto four = kd::test::Blank_state();
    std::vector<uint8_t> file(one->KD_image.begin(), one->KD_image.end());
    // Growing the vector from one image to two appends disk 2 as zero bytes, so disk 3 then starts
    // at 2 * 262,144 = 524,288.
    file.resize(2 * kd::Image_size, 0);
    file.insert(file.end(), three->KD_image.begin(), three->KD_image.end());
    file.insert(file.end(), four->KD_image.begin(), four->KD_image.end());
    return file;
  }
  std::vector<uint8_t> File(const std::string& name = "r.bin") { return Read_file(dir.Path(name)); }
  // k counts from 1: disk 3 is the bytes from 524,288 up to, but not including, 786,432. The file
  // must hold at least k disks, or the iterators run past its end.
  static std::vector<uint8_t> Disk_of(const std::vector<uint8_t>& file, int k) {
    return {file.begin() + (k - 1) * kd::Image_size, file.begin() + k * kd::Image_size};
  }
};

// Leaving out the disk number is a wrong command line and goes with exit status 2; choosing a disk
// that is not formatted goes with status 1.
const std::string Usage_of_several = "kdtool: r.bin holds 4 disks; choose one with --disk K\n*";
const std::string Disk_2_not_formatted =
    "kdtool: disk 2 of r.bin is not formatted; kdtool new r.bin --disk 2 formats it\n";

TEST_F(Disk_file, EachCommandOnAFileOfSeveralDisks) {
  Write_file(dir.Path("NEW.TXT"), {'n', '\n'});
  std::filesystem::create_directory(dir.Path("in"));
  Write_file(dir.Path("in/NEW.TXT"), {'n', '\n'});
  // clang-format off
  const Case cases[] = {
      {"ls r.bin", 0,
       "disk 1:\n0 GAME     COM   1K\nfree 233K used 1K entries 63\n"
       "disk 2: not formatted\n"
       "disk 3:\n0 DATA     BIN   3K\nfree 231K used 3K entries 63\n"
       "disk 4:\nfree 234K used 0K entries 64\n", ""},
      {"ls r.bin --json", 0,
       "{\"disks\":[{\"disk\":1,\"files\":[{\"slot\":0,\"user\":0,\"name\":\"GAME\",\"ext\":\"COM\",\"records\":4,\"size_k\":1}],"
       "\"free_k\":233,\"used_k\":1,\"free_entries\":63},"
       "{\"disk\":2,\"formatted\":false},"
       "{\"disk\":3,\"files\":[{\"slot\":0,\"user\":0,\"name\":\"DATA\",\"ext\":\"BIN\",\"records\":24,\"size_k\":3}],"
       "\"free_k\":231,\"used_k\":3,\"free_entries\":63},"
       "{\"disk\":4,\"files\":[],\"free_k\":234,\"used_k\":0,\"free_entries\":64}]}\n", ""},
      {"ls r.bin 'DATA.*'", 0,
       "disk 1:\nfree 233K used 1K entries 63\ndisk 2: not formatted\n"
       "disk 3:\n0 DATA     BIN   3K\nfree 231K used 3K entries 63\ndisk 4:\nfree 234K used 0K entries 64\n", ""},
      {"ls r.bin NONE.TXT", 1, "", "kdtool: no such file: NONE.TXT\n"},
      {"ls r.bin --disk 3", 0, "0 DATA     BIN   3K\nfree 231K used 3K entries 63\n", ""},
      {"ls r.bin --disk 2", 0, "disk 2: not formatted\n", ""},
      {"ls r.bin --disk 2 --json", 0, "{\"disk\":2,\"formatted\":false}\n", ""},
      {"check r.bin", 1,
       "disk 1:\nchecksums: ok\ndirectory: ok\n"
       "disk 2: not formatted\n"
       "disk 3:\nchecksums: 1 sector wrong: sector 17 (files 0:DATA.BIN)\ndirectory: ok\n"
       "--repair would rewrite the checksum table for 1 sector (files 0:DATA.BIN): its data may still be damaged\n"
       "disk 4:\nchecksums: ok\ndirectory: ok\n", ""},
      {"check r.bin --disk 4", 0, "checksums: ok\ndirectory: ok\n", ""},
      {"check r.bin --disk 2", 1, "disk 2: not formatted\n", ""},
      {"get r.bin GAME.COM -", 2, "", Usage_of_several},
      {"add r.bin NEW.TXT", 2, "", Usage_of_several},
      {"rm r.bin GAME.COM", 2, "", Usage_of_several},
      {"ren r.bin GAME.COM X.COM", 2, "", Usage_of_several},
      {"unpack r.bin out", 2, "", Usage_of_several},
      {"add r.bin NEW.TXT --disk 2", 1, "", Disk_2_not_formatted},
      {"get r.bin GAME.COM --disk 2", 1, "", Disk_2_not_formatted},
      {"ls r.bin --disk 5", 2, "", "kdtool: --disk 5: r.bin holds 4 disks\n*"},
      {"ls r.bin --disk 0", 2, "", "kdtool: --disk needs a number from 1 to 16\n*"},
      {"ls r.bin --disk x", 2, "", "kdtool: --disk needs a number from 1 to 16\n*"},
      {"ls r.bin --disk", 2, "", "kdtool: --disk needs a number from 1 to 16\n*"},
      {"new r.bin --disk 1", 1, "", "kdtool: disk 1 of r.bin holds 1 file (--force replaces the disk)\n"},
      {"new r.bin --disk 1 --disks 2", 2, "", "kdtool: --disk and --disks do not go together\n*"},
      {"new r.bin --disks 2", 1, "", "kdtool: host file exists: r.bin (--force replaces it)\n"},
      {"pack r.bin in --disk 3", 1, "", "kdtool: disk 3 of r.bin holds 1 file (--force replaces the disk)\n"},
  };
  // clang-format on
  const auto mixed = Mixed();
  for (const auto& c : cases) {
    Write_file(dir.Path("r.bin"), mixed);
    Expect(c);
    EXPECT_EQ(File(), mixed) << c.args;
  }
}

// A change to one disk writes the whole file again and every other disk byte for byte.
TEST_F(Disk_file, AChangeToOneDiskLeavesTheOthersAsTheyWere) {
  Write_file(dir.Path("NEW.TXT"), Pattern(2000));
  const auto mixed = Mixed();
  struct Change {
    std::string args;
    // The one disk the command has to change; the other three must stay equal.
    int disk;
    std::string listed;  // the disk's ls --disk afterwards, "" to skip
    int status = 0;
  };
  // clang-format off
  const Change changes[] = {
      {"add r.bin NEW.TXT --disk 3", 3, "0 DATA     BIN   3K\n0 NEW      TXT   2K\nfree 229K*"},
      {"rm r.bin GAME.COM --disk 1", 1, "free 234K used 0K entries 64\n"},
      {"ren r.bin DATA.BIN D.BIN --disk 3", 3, "0 D        BIN   3K\n*"},
      {"new r.bin --disk 2", 2, "free 234K used 0K entries 64\n"},
      {"new r.bin --disk 1 --force", 1, "free 234K used 0K entries 64\n"},
      {"pack r.bin in --disk 4", 4, "0 NEW      TXT   2K\n*"},
      {"check r.bin --repair", 3, "", 1},  // disk 2 still fails: it is not formatted
  };
  // clang-format on
  std::filesystem::create_directory(dir.Path("in"));
  Write_file(dir.Path("in/NEW.TXT"), Pattern(2000));
  for (const auto& c : changes) {
    SCOPED_TRACE(c.args);
    // Each change starts from the same mixed file, so the listings do not build on each other:
    // adding 2,000 bytes takes 2K of disk 3's 231K and leaves 229K.
    Write_file(dir.Path("r.bin"), mixed);
    EXPECT_EQ(Run(c.args).status, c.status);
    const auto after = File();
    ASSERT_EQ(after.size(), mixed.size());
    // The check works both ways: the named disk must differ and the others must not, so a command
    // that quietly does nothing fails too.
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(Disk_of(after, k) == Disk_of(mixed, k), k != c.disk) << "disk " << k;
    if (!c.listed.empty()) Expect({"ls r.bin --disk " + std::to_string(c.disk), 0, c.listed, ""});
  }
  // The repair mended disk 3's table and nothing else of it.
  Expect({"check r.bin --disk 3", 0, "checksums: ok\ndirectory: ok\n", ""});
  // r.bin still holds the outcome of the last change in the table, the repair; the checks from
  // here on depend on that entry staying last. mended is disk 3 as it was before its byte was
  // flipped.
  auto mended = Disk_of(mixed, 3);
  mended[kd::Sector_offset(17) + 1] ^= 0x55;
  EXPECT_NE(Disk_of(File(), 3), mended);  // the table changed, not the data
  // Kept in a variable because begin() and the end of the range must come from the same vector,
  // and each Disk_of call returns a new one. Everything before the checksum table must equal the
  // damaged disk, flipped byte included.
  const auto repaired = Disk_of(File(), 3);
  EXPECT_TRUE(std::equal(repaired.begin(), repaired.begin() + kd::Checksum_table,
                         Disk_of(mixed, 3).begin()));
}

TEST_F(Disk_file, NewSplitAndJoinMakeAndTakeApartFilesOfSeveralDisks) {
  Expect({"new r.bin --disks 8", 0, "", ""});
  const auto blank = File();
  // Eight disks with no header: 8 * 262,144 = 2,097,152 bytes.
  ASSERT_EQ(blank.size(), 8u * kd::Image_size);
  const auto one = kd::test::Blank_state();
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(Disk_of(blank, k), std::vector<uint8_t>(one->KD_image.begin(), one->KD_image.end()));
  // The round trip the documents show, on the mixed file.
  const auto mixed = Mixed();
  // Replaces the eight blank disks, so split and join also have to carry a disk of zero bytes and
  // one with a wrong checksum through unchanged.
  Write_file(dir.Path("r.bin"), mixed);
  Expect({"split r.bin disks", 0, "", ""});
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(File("disks/disk" + std::to_string(k) + ".edd"), Disk_of(mixed, k)) << k;
  // The first split left its files in place, so the same command is now refused until --force is
  // given.
  Expect({"split r.bin disks", 1, "", "kdtool: host file exists: disks/disk1.edd (--force replaces it)\n"});
  Expect({"split r.bin disks --force", 0, "", ""});
  Expect({"join j.bin disks/disk1.edd disks/disk2.edd disks/disk3.edd disks/disk4.edd", 0, "", ""});
  EXPECT_EQ(File("j.bin"), mixed);
  Expect({"join j.bin disks/disk1.edd", 1, "", "kdtool: host file exists: j.bin (--force replaces it)\n"});
  // r.bin is four disks long, 4 * 262,144 = 1,048,576 bytes. The first source is acceptable, so
  // the check that follows shows that a later bad source leaves no output file behind.
  Expect({"join j2.bin disks/disk1.edd r.bin", 1, "", "kdtool: not a single quasi-disk image (size 1048576): r.bin\n"});
  EXPECT_FALSE(std::filesystem::exists(dir.Path("j2.bin")));
  // The order of the arguments sets the order of the disks: the old disk 3 becomes disk 1.
  Expect({"join j.bin disks/disk3.edd disks/disk1.edd --force", 0, "", ""});
  EXPECT_EQ(Disk_of(File("j.bin"), 1), Disk_of(mixed, 3));
}

TEST_F(Disk_file, SizesThatAreNoWholeNumberOfDisksAreRefused) {
  for (size_t size : {size_t{0}, size_t{2} * kd::Image_size + 1, size_t{17} * kd::Image_size}) {
    Write_file(dir.Path("r.bin"), std::vector<uint8_t>(size, 0xE5));
    Expect({"ls r.bin", 1, "", "kdtool: not a quasi-disk or floppy image (size " + std::to_string(size) +
                                        "; accepted: 262,144 bytes or 2 to 16 times that, 819,200 or 839,680 for a floppy): r.bin; kdtool salvage r.bin OUT makes an image of the nearest size\n"});
    Expect({"check r.bin --repair", 1, "*", "*"});
    EXPECT_EQ(File().size(), size);
  }
  // A single image of zero bytes was never formatted either.
  Write_file(dir.Path("z.edd"), std::vector<uint8_t>(kd::Image_size, 0));
  Expect({"ls z.edd", 0, "disk 1: not formatted\n", ""});
  Expect({"check z.edd", 1, "disk 1: not formatted\n", ""});
  Expect({"rm z.edd A.COM", 1, "", "kdtool: disk 1 of z.edd is not formatted; kdtool new z.edd --disk 1 formats it\n"});
  Expect({"new z.edd --disk 1", 0, "", ""});
  Expect({"check z.edd", 0, "checksums: ok\ndirectory: ok\n", ""});
}

// cp: the records of get, the names and space checks of add, all or nothing.
TEST_F(Disk_file, CpCopiesFilesBetweenImagesAndDisksAllOrNothing) {
  Write_file(dir.Path("A.TXT"), {'h', 'i', '\r', '\n', 0x1A});
  Write_file(dir.Path("B.BIN"), Pattern(5000, 4));
  Expect({"new a.edd", 0, "", ""});
  Expect({"add a.edd A.TXT B.BIN", 0, "", ""});
  // The same contents under user 3, so that the pattern '*:*.*' has a second user to match.
  Expect({"add a.edd A.TXT --as 3:C.TXT", 0, "", ""});
  Expect({"new r.bin --disks 3", 0, "", ""});
  // Three blank disks, kept to show that copying to disk 2 leaves disks 1 and 3 alone.
  const auto blank = File();
  Expect({"cp a.edd '*:*.*' r.bin --to-disk 2", 0, "", ""});
  Expect({"ls r.bin --disk 2", 0, "0 A        TXT   1K\n0 B        BIN   5K\n3 C        TXT   1K\n*", ""});
  for (const char* name : {"A.TXT", "B.BIN", "3:C.TXT"})  // the same records as get gives
    EXPECT_EQ(Run(std::string("get r.bin ") + name + " - --disk 2").out, Run(std::string("get a.edd ") + name + " -").out) << name;
  for (int k : {1, 3}) EXPECT_EQ(Disk_of(File(), k), Disk_of(blank, k));
  // The state each refused copy must leave. In the NOPE.TXT case A.TXT does exist, yet it must not
  // reach disk 3 on its own.
  const auto copied = File();
  // clang-format off
  const Case refused[] = {
      {"cp a.edd A.TXT r.bin --to-disk 2", 1, "", "kdtool: 0:A.TXT exists on r.bin disk 2 (--replace replaces it)\n"},
      {"cp a.edd A.TXT NOPE.TXT r.bin --to-disk 3", 1, "", "kdtool: no such file: NOPE.TXT\n"},
      {"cp a.edd A.TXT r.bin", 2, "", "kdtool: r.bin holds 3 disks; choose one with --to-disk K\n*"},
      {"cp r.bin A.TXT r.bin --from-disk 2 --to-disk 2", 1, "", "kdtool: FROM and TO are the same disk: r.bin disk 2\n"},
      {"cp r.bin A.TXT a.edd", 2, "", "kdtool: r.bin holds 3 disks; choose one with --from-disk K\n*"},
  };
  // clang-format on
  for (const auto& c : refused) {
    Expect(c);
    EXPECT_EQ(File(), copied) << c.args;
  }
  // Between two disks of one file; the others stay as they were.
  Expect({"cp r.bin '3:*.*' r.bin --from-disk 2 --to-disk 3", 0, "", ""});
  // Disk 2 also holds A.TXT and B.BIN for user 0; the pattern '3:*.*' has to leave them out.
  Expect({"ls r.bin --disk 3", 0, "3 C        TXT   1K\n*", ""});
  EXPECT_EQ(Disk_of(File(), 2), Disk_of(copied, 2));
  // The copy refused above because the name exists goes through once --replace is given.
  Expect({"cp a.edd A.TXT r.bin --to-disk 2 --replace", 0, "", ""});
  // A target with room for A.TXT but not B.BIN takes neither.
  auto full = kd::test::Blank_state();
  // 230K of the 234K on a blank disk leaves 4K: enough for A.TXT at 1K, too little for B.BIN at
  // 5K.
  kd::test::Add_bytes(*full, "BIG", "BIN", Pattern(230 * 1024));
  kd::KS_kd(*full);
  Write_image(*full, "t.edd");
  const auto before = File("t.edd");
  Expect({"cp a.edd A.TXT B.BIN t.edd", 1, "", "kdtool: no free space on t.edd for 0:B.BIN\n"});
  // A.TXT comes first and would fit, so equal bytes show that nothing was written before the space
  // for both files was checked.
  EXPECT_EQ(File("t.edd"), before);
}

}  // namespace
