// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool's pipeline forms run as processes: patterns, slots, standard streams, text
// files, the directory check, and pack/unpack round trips.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/names.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

namespace fs = std::filesystem;
using kd::test::Pattern;
using kd::test::Put_entry;
using kd::test::Read_file;
using kd::test::Write_file;

using kd::test::Case;
using kd::test::Result;
using Pipeline = kd::test::Kdtool_process;

// Seven files, three of them with names no shell would type.
std::unique_ptr<kd::KD_state> Sample() {
  // Puts the entries straight into the image, so names that could not be typed get in too. The
  // arguments after the name are extent number, record count and block list. Records that are not
  // filled here keep the 0xE5 of the blank disk, which the case reading 2:SAVE.DAT expects.
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "README", "TXT", 0, 1, {2});
  // Seven bytes, with CR LF line ends and ^Z as the end of the text; read with --text they must
  // come out as "A\nB\n".
  const std::string text = "A\r\nB\r\n\x1A";
  std::copy(text.begin(), text.end(), &kd->KD_image[kd::test::Record_offset(2, 0)]);
  Put_entry(*kd, 1, 0, "GAME", "COM", 0, 2, {3});
  kd::test::Fill_record(*kd, 3, 0, 0x11);
  kd::test::Fill_record(*kd, 3, 1, 0x22);
  Put_entry(*kd, 2, 2, "SAVE", "DAT", 0, 1, {4});
  Put_entry(*kd, 3, 3, "SAVE", "DAT", 0, 1, {5});
  Put_entry(*kd, 4, 0, "BAD\nNAME", "\x1B[2", 0, 1, {6});
  // Every byte of the name is 0xE5, but the user byte is 0, so the entry is a live file and has to
  // be listed.
  Put_entry(*kd, 5, 0, std::string(8, '\xE5'), std::string(3, '\xE5'), 0, 1, {7});
  Put_entry(*kd, 6, 0, "\x98X", "", 0, 1, {8});
  kd::test::Fill_record(*kd, 8, 0, 0x98);
  kd::Read_dir_kd(*kd);
  // The checksums come last: a directory changed after this call would leave its sector wrong, as
  // the --repair test below shows by leaving the call out.
  kd::KS_kd(*kd);
  return kd;
}

// Seven files of one block each leave 234 - 7 = 227 K and 64 - 7 = 57 entries. The line feed, the
// escape and the byte 0x98 are shown as "?", so that a name cannot break or steer the terminal's
// lines.
const std::string Listing =
    "0 README   TXT   1K\n0 GAME     COM   1K\n2 SAVE     DAT   1K\n3 SAVE     DAT   1K\n"
    "0 BAD?NAME ?[2   1K\n0 \xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5"
    " \xD0\xB5\xD0\xB5\xD0\xB5   1K\n0 ?X             1K\nfree 227K used 7K entries 57\n";

// Each case gives a command line, its exit status, standard output and standard error. A number
// after "#" picks a file by its place in the listing, counted from 0; a number with no file, or no
// number at all, is reported like a missing name. A pattern without a user looks in user 0 only,
// so S*.DAT finds nothing although users 2 and 3 each have a SAVE.DAT.
TEST_F(Pipeline, NewForms) {
  const std::string record_98(128, '\x98');
  // clang-format off
  const Case cases[] = {
      {"ls a.edd", 0, Listing, ""},
      {"get a.edd '#6' -", 0, record_98, ""},
      {"get a.edd '#9'", 1, "", "kdtool: no such file: #9\n"},
      {"get a.edd '#64'", 1, "", "kdtool: no such file: #64\n"},
      {"get a.edd '#x'", 1, "", "kdtool: no such file: #x\n"},
      {"get a.edd 'S*.DAT'", 1, "", "kdtool: no such file: S*.DAT\n"},
      {"get a.edd '2:s?ve.*' -", 0, std::string(128, '\xE5'), ""},
      {"get a.edd readme.txt - --text", 0, "A\nB\n", ""},
      {"get a.edd '*:SAVE.DAT'", 1, "", "kdtool: two files would be written as SAVE.DAT: 2:SAVE.DAT and 3:SAVE.DAT\n"},
      {"rm a.edd '*:SAVE.DAT' nothere", 1, "", "kdtool: no such file: nothere\n"},
      {"ren a.edd '*:SAVE.DAT' X.DAT", 1, "", "kdtool: *:SAVE.DAT names 2 files; rename one\n"},
      {"add a.edd -", 2, "", "*"},
      {"add a.edd -- --odd", 1, "", "kdtool: cannot open --odd: No such file or directory\n"},
      {"add a.edd /", 1, "", "kdtool: not a regular file: /\n"},
      {"get a.edd '*:SAVE.DAT' -", 1, "", "kdtool: *:SAVE.DAT names 2 files: - (standard output) takes one file\n"},
      {"ls -- a.edd --json", 1, "", "kdtool: no such file: --json\n"},  // after --, a name
  };
  // clang-format on
  for (const auto& c : cases) {
    // A fresh image for each case, so that no case depends on what an earlier command did to the
    // disk.
    Write_image(*Sample());
    Expect(c);
  }
}

TEST_F(Pipeline, ChangesThroughPatternsSlotsAndStandardInput) {
  const auto sample = Sample();
  const std::vector<uint8_t> before(sample->KD_image.begin(), sample->KD_image.end());
  Write_image(*sample);
  EXPECT_EQ(Run("rm a.edd '*:SAVE.DAT' nothere").status, 1);
  EXPECT_EQ(Read_file(dir.Path("a.edd")), before);  // all or nothing
  EXPECT_EQ(Run("rm a.edd '*:SAVE.DAT' '#5'").status, 0);
  EXPECT_EQ(Run("ren a.edd '#2' GOOD.TXT").status, 0);  // slots count after the removal
  Write_file(dir.Path("in.txt"), {'x', '\n', 'y', '\r', '\n'});
  EXPECT_EQ(Run("add a.edd - --as 1:IN.TXT --text < in.txt").status, 0);
  EXPECT_EQ(Run("ls a.edd").out,
            "0 README   TXT   1K\n0 GAME     COM   1K\n1 IN       TXT   1K\n0 GOOD     TXT   1K\n"
            "0 ?X             1K\nfree 229K used 5K entries 59\n");
  const Result in = Run("get a.edd 1:IN.TXT -");
  EXPECT_EQ(in.out.substr(0, 7), std::string("x\r\ny\r\n\x1A"));
  EXPECT_EQ(in.out.size(), 128u);
  EXPECT_EQ(Run("get a.edd 1:IN.TXT - --text").out, "x\ny\n");
  fs::create_directory(dir.Path("out"));
  EXPECT_EQ(Run("get a.edd '*.*' out").status, 0);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path("out")))
    names.insert(kd::Path_text(entry.path().filename()));
  EXPECT_EQ(names, (std::set<std::string>{"README.TXT", "GAME.COM", "GOOD.TXT", "\xC2\x98X"}));
}

TEST_F(Pipeline, OutputThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full is POSIX's";
#else
  Write_image(*Sample());
  const std::string command =
      "cd '" + dir.Root().string() + "' && '" KDTOOL_PATH "' ls a.edd >/dev/full 2>.err";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(Text(".err"), "kdtool: cannot write output: No space left on device\n");
#endif
}

TEST_F(Pipeline, JsonListsEveryFileWithTheExactTextOfEveryByte) {
  Write_image(*Sample());
  const std::string json = Run("ls a.edd --json").out;
  for (const std::string part :
       {"{\"slot\":4,\"user\":0,\"name\":\"BAD\\u000aNAME\",\"ext\":\"\\u001b[2\"",
        "{\"slot\":5,\"user\":0,\"name\":\"\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\xD0\xB5\"",
        "{\"slot\":6,\"user\":0,\"name\":\"\\u0098X\",\"ext\":\"\""})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n"
                                                  << json;
}

// One way to damage a blank disk and the directory report that must follow from it. The function
// changes the image in memory, before its checksums are made.
struct Check_case {
  const char* what;
  std::function<void(kd::KD_state&)> damage;
  std::string lines;  // after "checksums: ok\n"
};

TEST_F(Pipeline, CheckFindsEachDirectoryProblem) {
  // clang-format off
  const Check_case cases[] = {
      {"sound", [](auto&) {}, "directory: ok\n"},
      {"block outside", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 8, {240}); },
       "directory: entry 0: block 240 of 0:A is outside the data blocks 2..235\n"},
      {"block of the directory", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 8, {1}); },
       "directory: entry 0: block 1 of 0:A is outside the data blocks 2..235\n"},
      {"cross-linked", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 8, {9}); Put_entry(kd, 1, 1, "B", "C", 0, 8, {9}); },
       "directory: entries 0, 1: block 9 is claimed by 0:A and 1:B.C\n"},
      {"twice in one file", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 16, {9, 9}); },
       "directory: entry 0: block 9 is listed twice in 0:A\n"},
      {"RC above 128", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 129, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}); },
       "directory: entry 0: 0:A has an extent of 129 records (at most 128)\n"},
      {"gap", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 128, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}); Put_entry(kd, 1, 0, "A", "", 2, 1, {18}); },
       "directory: entry 0: 0:A has no extent 1 but a later one\n"},
      {"a run of missing extents", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 128, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}); Put_entry(kd, 1, 0, "A", "", 255, 1, {18}); },
       "directory: entry 0: 0:A has no extents 1..254 but a later one\n"},
      {"no first extent", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 1, 1, {2}); },
       "directory: entry 0: 0:A has extents but no extent 0\n"},
      {"same extent twice", [](auto& kd) { Put_entry(kd, 0, 0, "A", "", 0, 1, {2}); Put_entry(kd, 1, 0, "A", "", 0, 1, {3}); },
       "directory: entries 0, 1: 0:A has extent 0 twice\n"},
      {"stray user byte", [](auto& kd) { Put_entry(kd, 7, 0x20, "A", "", 0, 1, {2}); },
       "directory: entry 7: user byte 0x20 is neither a user number nor free (the listing passes over it)\n"},
      {"one problem in many entries", [](auto& kd) { for (int e = 3; e < 40; ++e) Put_entry(kd, e, 0x20, "A", "", 0, 1, {2}); },
       "directory: 37 times, entries 3..39: user byte 0x20 is neither a user number nor free (the listing passes over it)\n"},
      {"a zeroed directory", [](auto& kd) { for (int e = 0; e < 64; ++e) std::fill_n(&kd.KD_image[kd::Entry_offset(e)], 32, 0); },
       "directory: 2016 times, entries 0..63: 0:????????.??? has extent 0 twice\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = kd::test::Blank_state();
    c.damage(*kd);
    kd::KS_kd(*kd);
    Write_image(*kd);
    const Result r = Run("check a.edd");
    EXPECT_EQ(r.out, "checksums: ok\n" + c.lines);
    EXPECT_EQ(r.status, c.lines == "directory: ok\n" ? 0 : 1);
  }
  // A repair mends the checksums only: the directory problem keeps the status 1.
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "A", "", 1, 1, {2});
  Write_image(*kd);
  const Result r = Run("check a.edd --repair");
  EXPECT_EQ(r.out,
            "checksums: 1 sector wrong: sector 0 (the directory)\n"
            "directory: entry 0: 0:A has extents but no extent 0\n"
            "checksum table rewritten for 1 sector (the directory): its data may still be damaged\n"
            "directory: not repaired (--repair mends checksums only; --repair-dir mends the directory)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Run("check a.edd").out.substr(0, 14), "checksums: ok\n");
}

// Every regular file under root, relative path to bytes.
std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[kd::Path_text(fs::relative(entry.path(), root))] = Read_file(kd::Path_text(entry.path()));
  return files;
}

void Make_tree(const fs::path& root, const std::map<std::string, std::vector<uint8_t>>& files) {
  for (const auto& [name, bytes] : files) {
    fs::create_directories((root / name).parent_path());
    Write_file(kd::Path_text(root / kd::Host_path(name)), bytes);
  }
}

// The disk keeps lengths in records of 128 bytes, so a file comes back padded with zeros to the
// next multiple: 300 bytes become 384, 128 stay 128 and an empty file stays empty.
std::vector<uint8_t> Whole_records(std::vector<uint8_t> bytes) {
  bytes.resize((bytes.size() + 127) / 128 * 128, 0);
  return bytes;
}

// The tree covers an empty file, one of exactly a record, one of several extents and the user
// areas 0, 2 and 15. BIG.BIN has 40000 bytes, thus 313 records: 40 blocks and three directory
// entries of up to 128 records. With one entry for each of the other five files that makes eight,
// hence 56 free, and area 15 is listed as F.
TEST_F(Pipeline, PackThenUnpackGivesTheSameTree) {
  const std::map<std::string, std::vector<uint8_t>> tree = {
      {"GAME.COM", Pattern(1000, 1)},
      {"EMPTY.DAT", {}},
      {"BIG.BIN", Pattern(40000, 2)},
      {"u2/LEVEL.DAT", Pattern(300, 3)},
      {"u15/NOTE.TXT", Pattern(5, 4)},
      {"u15/Z", Pattern(128, 5)},
  };
  Make_tree(dir.Path("in"), tree);
  ASSERT_EQ(Run("pack a.edd in").status, 0);
  EXPECT_EQ(Run("ls a.edd").out,
            "0 BIG      BIN  40K\n0 EMPTY    DAT   0K\n0 GAME     COM   1K\n2 LEVEL    DAT   1K\n"
            "F NOTE     TXT   1K\nF Z              1K\nfree 190K used 44K entries 56\n");
  ASSERT_EQ(Run("unpack a.edd out").status, 0);
  std::map<std::string, std::vector<uint8_t>> expected;
  // Unpacking cannot know the exact lengths, so the expected tree is the packed one with every
  // file rounded up to whole records.
  for (const auto& [name, bytes] : tree) expected[name] = Whole_records(bytes);
  EXPECT_EQ(Tree(dir.Path("out")), expected);
  // The same folder gives the same image, byte for byte; unpack again needs --force.
  ASSERT_EQ(Run("pack b.edd out").status, 0);
  // The second pack read the padded files and the first the original ones, so equal images also
  // show that pack itself fills the last record with zeros.
  EXPECT_EQ(Read_file(dir.Path("b.edd")), Read_file(dir.Path("a.edd")));
  EXPECT_EQ(Run("pack a.edd in").err, "kdtool: host file exists: a.edd (--force replaces it)\n");
  const Result again = Run("unpack a.edd out");
  EXPECT_EQ(again.status, 1);
  // The first 30 characters end with "out/": which of the existing files is named first is left
  // open.
  EXPECT_EQ(again.err.substr(0, 30), "kdtool: host file exists: out/");
  EXPECT_EQ(Run("unpack a.edd out --force").status, 0);
}

// With --text the ^Z in the stored file marks where the text ends, so files come back without the
// padding that Whole_records stands for in the test above. A missing last line end stays missing,
// and an empty file stays empty.
TEST_F(Pipeline, TextFilesComeBackExactly) {
  const std::map<std::string, std::vector<uint8_t>> tree = {
      {"A.TXT", {'o', 'n', 'e', '\n', 't', 'w', 'o', '\n'}},
      {"u1/B.TXT", {'x', '\r', '\n', 'y'}},
      {"u1/C.TXT", {}},
  };
  Make_tree(dir.Path("in"), tree);
  ASSERT_EQ(Run("pack a.edd in --text").status, 0);
  ASSERT_EQ(Run("unpack a.edd out --text").status, 0);
  auto expected = tree;
  expected["u1/B.TXT"] = {'x', '\n', 'y'};  // CR LF comes back as LF
  EXPECT_EQ(Tree(dir.Path("out")), expected);
}

TEST_F(Pipeline, PackRefusesWhatItCannotPlaceAndWritesNothing) {
  struct Pack_case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string err;
  };
  // clang-format off
  const Pack_case cases[] = {
#ifndef _WIN32  // FIFOs are POSIX's
      {"a FIFO", [](const fs::path& in) { mkfifo((in / "pipe").c_str(), 0600); },
       "kdtool: neither a regular file nor a user folder (u0..u15): in/pipe\n"},
#endif
      {"another folder", [](const fs::path& in) { fs::create_directory(in / "docs"); },
       "kdtool: neither a regular file nor a user folder (u0..u15): in/docs\n"},
      {"u16", [](const fs::path& in) { fs::create_directory(in / "u16"); },
       "kdtool: neither a regular file nor a user folder (u0..u15): in/u16\n"},
#ifndef _WIN32  // Windows' names are one name whatever their case
      {"one name twice", [](const fs::path& in) { Write_file((in / "a.txt").string(), {1}); Write_file((in / "A.TXT").string(), {2}); },
       "kdtool: in/A.TXT and in/a.txt would both be stored as 0:A.TXT\n"},
#endif
      {"a blank name", [](const fs::path& in) { Write_file((in / "  .txt").string(), {1}); },
       "kdtool: invalid name: in/  .txt (the name is blank)\n"},
      {"too big", [](const fs::path& in) { Write_file((in / "huge.bin").string(), Pattern(235 * 1024)); },
       "kdtool: no free space (adding in/huge.bin)\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.Path("in"));
    fs::create_directory(dir.Path("in"));
    c.make(dir.Path("in"));
    const Result r = Run("pack a.edd in");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir.Path("a.edd")));
  }
}

// A damaged file must not keep the others from being unpacked: each is written as far as it can be
// read, and the status is 1 because some were cut short.
TEST_F(Pipeline, UnpackWritesWhatItCanAndReportsTheRest) {
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "GOOD", "", 0, 1, {2});
  Put_entry(*kd, 1, 0, "GAP", "", 0, 1, {3});
  // Extent 1 is missing between extents 0 and 2, so only the one record of extent 0 can be given
  // out: 128 bytes.
  Put_entry(*kd, 2, 0, "GAP", "", 2, 1, {4});
  Put_entry(*kd, 3, 4, "HOLE", "", 0, 9, {5});  // record 9 has no block
  kd::KS_kd(*kd);
  Write_image(*kd);
  const Result r = Run("unpack a.edd out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kdtool: read error: 0:GAP\nkdtool: read error: 4:HOLE\n");
  EXPECT_EQ(Read_file(dir.Path("out/GOOD")).size(), 128u);
  EXPECT_EQ(Read_file(dir.Path("out/GAP")).size(), 128u);
  // A block of 1 K holds eight records, so the first eight of the nine are written and the last is
  // the read error.
  EXPECT_EQ(Read_file(dir.Path("out/u4/HOLE")).size(), 8u * 128);
}

// Every file and folder under root, with the target of each symbolic link.
std::set<std::string> Everything(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    found.insert(kd::Path_text(fs::relative(entry.path(), root)) +
                 (entry.is_symlink() ? " -> " + fs::read_symlink(entry.path()).string() : ""));
  return found;
}

// unpack says which files it writes under another name than their own, as add says which
// it stores under another; --quiet leaves that out.
TEST_F(Pipeline, UnpackSaysWhichFilesItWritesUnderAnotherName) {
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "MY FILE", "TXT", 0, 1, {2});
  Put_entry(*kd, 1, 0, "GAME", "COM", 0, 1, {3});
  Put_entry(*kd, 2, 2, "A/B", "", 0, 1, {4});
  Put_entry(*kd, 3, 3, "BAD\nX", "T T", 0, 1, {5});
  Put_entry(*kd, 4, 0, ".", "", 0, 1, {6});
  kd::KS_kd(*kd);
  Write_image(*kd);
  const std::string dot = kd::This_host == kd::Host_names::Windows ? "__" : "_.";  // no last "."
  const std::string said =
      "kdtool: 0:MY FILE.TXT written as MYFILE.TXT\nkdtool: 0:. written as " + dot + "\n"
      "kdtool: 2:A/B written as A_B\nkdtool: 3:BAD?X.T T written as BAD_X.TT\n";
  const Case cases[] = {
      {"unpack a.edd out", 0, "", said},
      {"unpack a.edd out --force --quiet", 0, "", ""},
  };
  for (const Case& c : cases) Expect(c);
  const std::set<std::string> written = {"MYFILE.TXT", "GAME.COM", dot, "u2", "u2/A_B", "u3", "u3/BAD_X.TT"};
  EXPECT_EQ(Everything(dir.Path("out")), written);
}

// Windows' file names: a device's name would take the file's bytes, "A:B" would be a stream
// of A, a last "." is dropped, and names are one whatever their case.
TEST_F(Pipeline, UnpackWritesNamesTheHostKeepsApart) {
  const bool windows = kd::This_host == kd::Host_names::Windows;
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "CON", "", 0, 1, {2});
  Put_entry(*kd, 1, 0, "nul", "txt", 0, 1, {3});
  Put_entry(*kd, 2, 0, "A:B", "", 0, 1, {4});
  Put_entry(*kd, 3, 0, "A.", "", 0, 1, {5});
  kd::test::Fill_record(*kd, 2, 0, 0x41);
  kd::KS_kd(*kd);
  Write_image(*kd);
  ASSERT_EQ(Run("unpack a.edd out --quiet").status, 0);
  const auto written = windows ? std::set<std::string>{"_CON", "_nul.txt", "A_B", "A_"}
                               : std::set<std::string>{"CON", "nul.txt", "A:B", "A."};
  EXPECT_EQ(Everything(dir.Path("out")), written);
  EXPECT_EQ(Read_file(dir.Path(windows ? "out/_CON" : "out/CON")), std::vector<uint8_t>(128, 0x41));

  Put_entry(*kd, 4, 0, "igra", "com", 0, 1, {6});
  Put_entry(*kd, 5, 0, "IGRA", "COM", 0, 1, {7});
  kd::KS_kd(*kd);
  Write_image(*kd);
  fs::remove_all(dir.Path("out"));
  const Result r = Run("unpack a.edd out");
  if (windows) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kdtool: two files would be written as igra.com: 0:igra.com and 0:IGRA.COM\n");
    EXPECT_FALSE(fs::exists(dir.Path("out")));
  } else {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Everything(dir.Path("out")).size(), 6u);
  }
}

TEST_F(Pipeline, UnpackRefusesWhatWouldWriteOutsideOrHalfAndWritesNothing) {
  struct Unpack_case {
    const char* what;
    std::function<void(kd::KD_state&)> image;     // files beside 0:README and 1:GAME.COM
    std::function<void(const fs::path&)> before;  // what is in DIR and beside it
    const char* flags;
    std::string err;
  };
  // clang-format off
  const Unpack_case cases[] = {
#ifndef _WIN32  // symbolic links need a right Windows users seldom have
      {"a planted user folder", [](auto&) {}, [](const fs::path& out) { fs::create_directory_symlink("../elsewhere", out / "u1"); },
       "", "kdtool: will not write through a symbolic link: out/u1\n"},
      {"a planted user folder, --force", [](auto&) {}, [](const fs::path& out) { fs::create_directory_symlink("../elsewhere", out / "u1"); },
       " --force", "kdtool: will not write through a symbolic link: out/u1\n"},
#endif
      {"a file where a user folder goes", [](auto&) {}, [](const fs::path& out) { Write_file((out / "u1").string(), {1}); },
       " --force", "kdtool: not a folder: out/u1\n"},
      {"a file named as a user folder", [](auto& kd) { Put_entry(kd, 2, 0, "u1", "", 0, 1, {4}); }, [](const fs::path&) {},
       "", "kdtool: out/u1 would be both the file 0:u1 and the folder of user area 1\n"},
#ifndef _WIN32
      {"a link in the middle of the files", [](auto&) {}, [](const fs::path& out) { fs::create_directory(out / "u1"); fs::create_symlink("../../elsewhere/x", out / "u1/GAME.COM"); },
       " --force", "kdtool: will not write through a symbolic link: out/u1/GAME.COM\n"},
#endif
      {"a folder in the way of a file", [](auto&) {}, [](const fs::path& out) { fs::create_directory(out / "README"); },
       " --force", "kdtool: a folder is in the way: out/README\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = kd::test::Blank_state();
    Put_entry(*kd, 0, 0, "README", "", 0, 1, {2});
    Put_entry(*kd, 1, 1, "GAME", "COM", 0, 1, {3});
    c.image(*kd);
    kd::KS_kd(*kd);
    Write_image(*kd);
    fs::remove_all(dir.Path("out"));
    fs::remove_all(dir.Path("elsewhere"));
    fs::create_directory(dir.Path("out"));
    fs::create_directory(dir.Path("elsewhere"));
    c.before(dir.Path("out"));
    const auto out_before = Everything(dir.Path("out"));
    const Result r = Run(std::string("unpack a.edd out") + c.flags);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Everything(dir.Path("out")), out_before);  // nothing written anywhere
    EXPECT_TRUE(fs::is_empty(dir.Path("elsewhere")));
  }
}

// Both entries claim to be extent 0 of A.TXT. The commands must treat them as one file: unpack and
// get must not report two files bound for one host name, and ren must accept a pattern that
// matches a single name.
TEST_F(Pipeline, AFirstExtentListedTwiceIsOneFile) {
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "A", "TXT", 0, 1, {2});
  Put_entry(*kd, 1, 0, "A", "TXT", 0, 1, {3});  // the damage: extent 0 again
  Put_entry(*kd, 2, 0, "B", "TXT", 0, 1, {4});
  // Both copies hold the same bytes, so the test does not depend on which of the two extents is
  // read.
  for (int block : {2, 3}) kd::test::Fill_record(*kd, block, 0, 0x41);
  kd::Read_dir_kd(*kd);
  kd::KS_kd(*kd);
  Write_image(*kd);
  // clang-format off
  const Case cases[] = {
      {"unpack a.edd out", 0, "", ""},
      {"get a.edd 'A*.*' got", 0, "", ""},
      {"ren a.edd 'A*.*' C.TXT", 0, "", ""},
  };
  // clang-format on
  fs::create_directory(dir.Path("got"));
  // The order matters: the rename comes last because the get before it still looks for a name that
  // begins with A.
  for (const auto& c : cases) Expect(c);
  EXPECT_EQ(Read_file(dir.Path("out/A.TXT")), std::vector<uint8_t>(128, 0x41));
  EXPECT_EQ(Read_file(dir.Path("out/B.TXT")).size(), 128u);
  EXPECT_EQ(Read_file(dir.Path("got/A.TXT")), std::vector<uint8_t>(128, 0x41));
  EXPECT_EQ(Run("ls a.edd").out.substr(0, 19), "0 C        TXT   1K");
}

// A lone "-" after the image is the name of a file on the disk; it means standard output only in
// the place of the target.
TEST_F(Pipeline, AFileNamedMinusIsAFileAndAnEmptyTextGoesOutEmpty) {
  auto kd = kd::test::Blank_state();
  Put_entry(*kd, 0, 0, "-", "", 0, 1, {2});
  Put_entry(*kd, 1, 0, "EMPTY", "TXT", 0, 1, {3});
  kd::test::Fill_record(*kd, 2, 0, 0x2D);
  kd::test::Fill_record(*kd, 3, 0, 0x1A);  // ^Z at once: no text at all
  kd::KS_kd(*kd);
  Write_image(*kd);
  Expect({"get a.edd -", 0, "", ""});
  // Standard output stayed empty and the record is in a host file that is itself called "-".
  EXPECT_EQ(Read_file(dir.Path("-")), std::vector<uint8_t>(128, 0x2D));
  Expect({"get a.edd EMPTY.TXT - --text", 0, "", ""});
}

// A pattern without a dot matches only names without an extension; when that is all that
// kept it from matching, the failure says so, on either layout.
TEST_F(Pipeline, APatternThatMissesOnlyForTheDotSaysSo) {
  for (const kd::Layout* layout : {&kd::Quasi_disk, &kd::Floppy_80}) {
    auto kd = kd::test::Blank_state(*layout);
    kd::test::Add_bytes(*kd, "TOOL", "COM", Pattern(100), 3);
    kd::test::Add_bytes(*kd, "README", "TXT", Pattern(100));
    kd::test::Add_bytes(*kd, "NOEXT", "", Pattern(100), 2);
    kd::test::Add_bytes(*kd, "GAME", "COM", Pattern(100), 15);
    Write_image(*kd, "f.img");
    const std::string hint = " (* matches names without an extension; ";
    // clang-format off
    const Case cases[] = {
        {"ls f.img '3:*'", 1, "", "kdtool: no such file: 3:*" + hint + "3:*.* matches all)\n"},
        {"get f.img '3:T*' -", 1, "", "kdtool: no such file: 3:T*" + hint + "3:T*.* matches all)\n"},
        {"rm f.img '*:R*'", 1, "", "kdtool: no such file: *:R*" + hint + "*:R*.* matches all)\n"},
        {"ren f.img 'f:G*' X.COM", 1, "", "kdtool: no such file: f:G*" + hint + "f:G*.* matches all)\n"},
        {"ls f.img 'T*'", 1, "", "kdtool: no such file: T*\n"},           // no such file of user 0
        {"ls f.img '3:TOO?'", 1, "", "kdtool: no such file: 3:TOO?\n"},  // no "*" to blame
        {"ls f.img '*:TOOL'", 1, "", "kdtool: no such file: *:TOOL\n"},
        {"ls f.img '3:*.X*'", 1, "", "kdtool: no such file: 3:*.X*\n"},  // a dot: no hint
        {"ls f.img '2:*'", 0, "2 NOEXT*", ""},
    };
    // clang-format on
    for (const Case& c : cases) Expect(c);
  }
}

// A text added without --text comes back with --text as it went in: the zero bytes that
// fill up its last record are no text, a ^Z still ends it, and zero bytes before stay.
TEST_F(Pipeline, GetTextDropsTheZeroBytesThatFillUpTheLastRecord) {
  struct Text_case {
    const char* what;
    std::string host, text;  // what add stores, what get --text gives back
  };
  const std::string line(100, 'x'), zeros(28, '\0');
  // clang-format off
  const Text_case cases[] = {
      {"twelve bytes", "hello\r\nworld", "hello\nworld"},
      {"two records", line + line, line + line},
      {"a whole record", std::string(128, 'z'), std::string(128, 'z')},
      {"a zero byte in the text", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"zero bytes before the last record", line + zeros + "y", line + zeros + "y"},
      {"a ^Z before zero bytes", std::string("ab\x1A\0c", 5), "ab"},
  };
  // clang-format on
  ASSERT_EQ(Run("new a.edd").status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write_file(dir.Path("in.bin"), {c.host.begin(), c.host.end()});
    ASSERT_EQ(Run("add a.edd in.bin --replace").status, 0);
    Expect({"get a.edd IN.BIN - --text", 0, c.text, ""});
    const std::string records = Run("get a.edd IN.BIN -").out;  // a binary: whole records
    EXPECT_EQ(records.size(), (c.host.size() + 127) / 128 * 128);
    EXPECT_EQ(records.substr(0, c.host.size()), c.host);
  }
}

// A pattern or a trailing slash makes the target a folder, created with its parents when it is
// missing. What counts is the form of the command and not the number of matches: READ*.* finds one
// file and still gets a folder.
TEST_F(Pipeline, GetWithAPatternOrATrailingSlashWritesIntoAFolderMadeForIt) {
  Write_image(*Sample());
  // clang-format off
  const Case cases[] = {
      {"get a.edd 'READ*.*' one", 0, "", ""},      // one match, a folder all the same
      {"get a.edd '*.*' two/deep", 0, "", ""},
      {"get a.edd GAME.COM three/", 0, "", ""},
      {"get a.edd GAME.COM four", 0, "", ""},      // an exact name: a file
  };
  // clang-format on
  for (const auto& c : cases) Expect(c);
  EXPECT_TRUE(fs::is_regular_file(dir.Path("one/README.TXT")));
  EXPECT_TRUE(fs::is_regular_file(dir.Path("two/deep/GAME.COM")));
  EXPECT_TRUE(fs::is_regular_file(dir.Path("three/GAME.COM")));
  EXPECT_TRUE(fs::is_regular_file(dir.Path("four")));
}

// The kdtool lines of a document: README.md's (after "build/kdtool") or the man page's
// EXAMPLES (after "kdtool"), comments cut, the Makefile recipe's $@ as game.edd.
std::vector<std::string> Examples(const std::string& file, const std::string& prefix) {
  const auto bytes = Read_file(std::string(SOURCE_DIR) + "/" + file);
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  // The man page has lines to take only from its EXAMPLES heading on, while any other document is
  // read from its first line.
  bool in_examples = file.find(".1") == std::string::npos;
  for (std::string line; std::getline(text, line);) {
    if (line == ".SH EXAMPLES") in_examples = true;
    // Removes the tabs of a Makefile recipe. On a line without any other character the search
    // returns npos, and the erase then empties the line, which the next test skips.
    line.erase(0, line.find_first_not_of('\t'));
    if (!in_examples || line.rfind(prefix, 0) != 0) continue;
    // Cuts the prefix and any comment: "kdtool ls a.edd  # list" becomes "ls a.edd". Without a
    // comment the length is npos less the prefix, still far more than any line has, so substr
    // takes all the rest.
    line = line.substr(prefix.size(), line.find("  #") - prefix.size());
    // The man page writes a hyphen as "\-"; erasing the backslash alone leaves the hyphen that the
    // shell needs.
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
    if (const size_t at = line.find("$@"); at != std::string::npos) line.replace(at, 2, "game.edd");
    const std::string chained = "&& " + prefix;  // "a && kdtool b": both run the kdtool built here
    if (const size_t at = line.find(chained); at != std::string::npos)
      line.replace(at, chained.size(), "&& '" KDTOOL_PATH "' ");
    lines.push_back(line);
  }
  return lines;
}

TEST_F(Pipeline, EveryExampleOfTheReadmeAndTheManPageWorks) {
#ifdef _WIN32
  GTEST_SKIP() << "the examples are sh's; the Windows example is run by windows_test.sh";
#endif
  for (const auto& [file, prefix, setup] :
       {std::tuple{"README.md", "build/kdtool ", ""}, std::tuple{"man/kdtool.1", "kdtool ", "new game.edd"}}) {
    SCOPED_TRACE(file);
    fs::remove_all(dir.Path("work"));
    const fs::path work = dir.Path("work");
    Make_tree(work, {{"build/GAME.COM", Pattern(700)}, {"data/LEVEL1.DAT", Pattern(300)},
                     {"notes.txt", {'h', 'i', '\n'}}, {"disk/GAME.COM", Pattern(200)},
                     {"disk/u2/LEVEL.DAT", Pattern(100)}, {"disk/u2/NOTE.TXT", {'x', '\n'}},
                     {"GAME.COM", Pattern(500)}, {"download.edd", Pattern(kd::Image_size + 128)}});
    const auto run = [&](const std::string& line) {  // in work/, as the documents show it
      const int status = std::system(("cd '" + work.string() + "' && '" KDTOOL_PATH "' " + line +
                                      " >/dev/null 2>>../examples.err").c_str());
      EXPECT_EQ(status, 0) << line << ": " << Text("examples.err");
    };
    if (*setup) run(setup);
    const auto lines = Examples(file, prefix);
    EXPECT_GE(lines.size(), 5u);
    for (const std::string& line : lines) run(line);
  }
}

TEST_F(Pipeline, AnUnreadableFolderIsSaidInKdtoolsWords) {
#ifdef _WIN32
  GTEST_SKIP() << "setpriv and POSIX permissions";
#endif
  if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv";
  fs::permissions(dir.Root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(dir.Path("in"));
  fs::permissions(dir.Path("in"), fs::perms::none);
  // As an unprivileged user (root may read any folder); Run starts the line with kdtool.
  const Result r = Run("--version >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups '" KDTOOL_PATH "' pack x.edd in");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kdtool: cannot read in: Permission denied\n");
  fs::permissions(dir.Path("in"), fs::perms::owner_all);
}

}  // namespace

namespace {

// A name held only by a later extent (its first extent gone) is taken: add and cp refuse it
// alike, and with --replace both take the old extent away, so the new file stays whole.
TEST_F(Pipeline, AddAndCpTreatANameHeldOnlyByALaterExtentAlike) {
  // The new content is the same for both ways: a record of "n" on the disk s.edd for cp and in a
  // host file for add. The old extent holds "o", so the last check can tell the two apart.
  auto source = kd::test::Blank_state();
  Put_entry(*source, 0, 0, "ORPH", "TXT", 0, 1, {2});
  kd::test::Fill_record(*source, 2, 0, 'n');
  kd::KS_kd(*source);
  Write_image(*source, "s.edd");
  Write_file(dir.Path("ORPH.TXT"), std::vector<uint8_t>(128, 'n'));
  auto orphan = kd::test::Blank_state();
  // The only entry is extent 1, with no extent 0, so the name is taken although the file has no
  // beginning.
  Put_entry(*orphan, 0, 0, "ORPH", "TXT", 1, 8, {2});
  kd::test::Fill_record(*orphan, 2, 0, 'o');
  kd::KS_kd(*orphan);
  struct Way {
    std::string command, refused;
  };
  const Way ways[] = {
      {"add d.edd ORPH.TXT", "kdtool: ORPH.TXT: 0:ORPH.TXT exists (--replace replaces it)\n"},
      {"cp s.edd ORPH.TXT d.edd", "kdtool: 0:ORPH.TXT exists on d.edd (--replace replaces it)\n"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.command);
    // Puts the orphan back, because the first way ends with it replaced.
    Write_image(*orphan, "d.edd");
    const auto before = Read_file(dir.Path("d.edd"));
    Expect({way.command, 1, "", way.refused});
    EXPECT_EQ(Read_file(dir.Path("d.edd")), before);
    Expect({way.command + " --replace", 0, "", ""});
    // 233 K and 63 entries free show that the old extent gave back both its block and its entry.
    // Left behind, it would become the second extent of the new file.
    Expect({"ls d.edd", 0, "0 ORPH     TXT   1K\nfree 233K used 1K entries 63\n", ""});
    Expect({"check d.edd", 0, "checksums: ok\ndirectory: ok\n", ""});
    Expect({"get d.edd ORPH.TXT -", 0, std::string(128, 'n'), ""});
  }
}

}  // namespace

namespace {

// A damaged directory whose counts say there is room that no file can take: add and cp say
// which room ran out, and write nothing.
TEST_F(Pipeline, AddAndCpSayWhatADamagedDirectoryLacks) {
  Write_file(dir.Path("A.BIN"), Pattern(1000));
  auto source = kd::test::Blank_state();
  kd::test::Add_bytes(*source, "A", "BIN", Pattern(1000));
  Write_image(*source, "s.edd");
  auto damaged_users = kd::test::Blank_state();
  for (int e = 0; e < kd::Dir_entries; ++e) damaged_users->KD_image[kd::Entry_offset(e)] = 0x20;
  // Entries of one record and 16 blocks that claim every block: files, or extents 1 whose
  // files have no extent 0 (the scan lists none of them and counts their blocks free).
  const auto every_block_claimed = [](uint8_t extent) {
    auto kd = kd::test::Blank_state();
    const int blocks = kd->Max_blok - 2;
    for (int e = 0; e * 16 < blocks; ++e) {
      uint8_t* entry = &kd->KD_image[kd::Entry_offset(e)];
      std::fill_n(entry, 32, 0);
      std::fill_n(entry + kd::Name_byte, 11, ' ');
      entry[kd::Name_byte] = static_cast<uint8_t>('A' + e);
      entry[kd::EX_byte] = extent;
      entry[kd::RC_byte] = 1;
      for (int k = 0; k < 16 && e * 16 + k < blocks; ++k)
        entry[kd::Blocks_byte + k] = static_cast<uint8_t>(2 + e * 16 + k);
    }
    return kd;
  };
  const auto by_files = every_block_claimed(0), by_unlisted = every_block_claimed(1);
  struct Damage {
    kd::KD_state* kd;
    std::string lacks;
  };
  const Damage damages[] = {
      {damaged_users.get(), "no free directory entry: 64 entries hold a damaged user byte"},
      {by_files.get(), "no free block: the directory's entries claim every block"},
      {by_unlisted.get(), "no free block: the directory's entries claim every block"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.lacks);
    kd::KS_kd(*damage.kd);
    Write_image(*damage.kd, "d.edd");
    const auto before = Read_file(dir.Path("d.edd"));
    Expect({"add d.edd A.BIN", 1, "", "kdtool: " + damage.lacks + "\n"});
    Expect({"cp s.edd A.BIN d.edd", 1, "", "kdtool: " + damage.lacks + " on d.edd for 0:A.BIN\n"});
    EXPECT_EQ(Read_file(dir.Path("d.edd")), before);
  }
}

// A host name told as stored only when the stored name differs from it other than by case.
TEST_F(Pipeline, AddSaysAStoredNameOnlyWhenItDiffers) {
  Expect({"new d.edd", 0, "", ""});
  Write_file(dir.Path("Read Me.Txt"), {'r'});
  Write_file(dir.Path("my-file"), {'m'});
  // "Read Me.Txt" differs from its stored name by case alone and is passed over in silence. In
  // "my-file" the hyphen is stored as "A", so that name is reported, on standard error and with
  // status 0, since the file was added.
  Expect({"add d.edd 'Read Me.Txt' my-file", 0, "", "kdtool: my-file stored as 0:MYAFILE\n"});
}

}  // namespace
