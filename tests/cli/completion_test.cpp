// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool's bash completion, driven in a real bash for a table of command lines: commands,
// options, disk numbers, image files, and names inside an image quoted for the shell.
#include <gtest/gtest.h>

#include <filesystem>

#include "kd/kd_state.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

// A command line being completed: its words, the last the one under the cursor.
struct Line {
  std::vector<std::string> words;
  std::string candidates;  // one per line, as COMPREPLY holds them
};

class Completion : public kd::test::Kdtool_process {
 protected:
  Completion() {
    auto kd = kd::test::Blank_state();
    kd::test::Add_bytes(*kd, "A", "COM", kd::test::Pattern(300));
    kd::test::Add_bytes(*kd, "MY FILE", "TXT", kd::test::Pattern(10), 3);
    kd::test::Add_bytes(*kd, "A&B", "BIN", {}, 0);
    kd::test::Add_bytes(*kd, "O\"K", "", {}, 15);
    Write_image(*kd, "a.edd");
    Write_image(*kd, "odd.bin");
    Write_image(*kd, "big.dat");
    std::vector<uint8_t> two(kd->KD_image.begin(), kd->KD_image.end());
    auto second = kd::test::Blank_state();
    kd::test::Add_bytes(*second, "SECOND", "DSK", {});
    two.insert(two.end(), second->KD_image.begin(), second->KD_image.end());
    kd::test::Write_file(dir.Path("two.edd"), two);
    Write_image(*kd::test::Blank_state(kd::Floppy_80), "f.fdd");
    Write_image(*kd::test::Blank_state(kd::Floppy_82), "g.mst");
    kd::test::Write_file(dir.Path("notes.txt"), kd::test::Pattern(100));
    std::filesystem::create_directory(dir.Path("sub"));
  }
  // What _kdtool puts in COMPREPLY for the words, in a bash started in the test folder in a
  // UTF-8 locale (with the environment env); with the line too (COMP_LINE, the cursor at its
  // end), as readline splits it.
  std::string Complete(const std::vector<std::string>& words, const std::string& line = "",
                       const std::string& env = "") {
    std::string array;
    for (const std::string& word : words) array += " '" + word + "'";  // the words hold no '
    const std::string comp_line =
        line.empty() ? "" : "COMP_LINE='" + line + "'\nCOMP_POINT=" + std::to_string(line.size()) + "\n";
    const std::string script = "source '" SOURCE_DIR "/data/kdtool.bash-completion'\n"
                               "COMP_WORDS=(" + array + ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                               "\n" + comp_line + "_kdtool\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    kd::test::Write_file(dir.Path(".script"), {script.begin(), script.end()});
    const std::string command = "cd '" + dir.Root().string() + "' && LC_ALL=C.UTF-8 " + env + " PATH='" +
                                std::filesystem::path(KDTOOL_PATH).parent_path().string() +
                                "':$PATH bash --norc .script >.out 2>.err";
    EXPECT_EQ(std::system(command.c_str()), 0) << Text(".err");
    std::string out = Text(".out");
    std::filesystem::remove(dir.Path(".out"));
    std::filesystem::remove(dir.Path(".err"));
    return out == "\n" ? "" : out;
  }
};

TEST_F(Completion, CommandsOptionsDisksImagesAndNames) {
  const Line lines[] = {
      {{"kdtool", "ma"}, "map\n"},
      {{"kdtool", "--v"}, "--version\n"},
      {{"kdtool", "help", "unp"}, "unpack\n"},
      {{"kdtool", "help", "un"}, "unpack\nundelete\n"},
      {{"kdtool", "ls", "--"}, "--json\n--deleted\n--disk\n--koi7\n"},
      {{"kdtool", "cp", "a.edd", "*:*.*", "two.edd", "--t"}, "--to-disk\n"},
      {{"kdtool", "new", "x.fdd", "--floppy", ""}, "80\n82\n"},
      {{"kdtool", "ls", "two.edd", "--disk", ""}, "1\n2\n"},
      {{"kdtool", "cp", "a.edd", "*:*.*", "two.edd", "--to-disk", ""}, "1\n2\n"},
      {{"kdtool", "get", "f.fdd", "--disk", ""}, "1\n"},
      // Images only, .edd, .fdd and .bin first, then folders.
      {{"kdtool", "ls", ""}, "a.edd\nf.fdd\ng.mst\nodd.bin\ntwo.edd\nbig.dat\nsub/\n"},
      {{"kdtool", "check", "t"}, "two.edd\n"},
      {{"kdtool", "add", "a.edd", "n"}, "notes.txt\n"},
      {{"kdtool", "unpack", "a.edd", ""}, "sub/\n"},
      // Names inside the image, quoted for the shell.
      {{"kdtool", "get", "a.edd", ""}, "0:A.COM\n3:MY\\ FILE.TXT\n0:A\\&B.BIN\nF:O\\\"K\n"},
      {{"kdtool", "rm", "a.edd", "3:"}, "3:MY\\ FILE.TXT\n"},
      {{"kdtool", "rm", "a.edd", "3:MY\\ F"}, "3:MY\\ FILE.TXT\n"},
      {{"kdtool", "ren", "a.edd", "0:A.COM", ""}, ""},
      {{"kdtool", "get", "two.edd", "--disk", "2", ""}, "0:SECOND.DSK\n"},
      {{"kdtool", "cp", "a.edd", "0:A"}, "0:A.COM\n0:A\\&B.BIN\n"},
      // A name without a user number is of user 0; a user number in hex, as ls shows it, or
      // in decimal or hex as typed.
      {{"kdtool", "get", "a.edd", "A"}, "A.COM\nA\\&B.BIN\n"},
      {{"kdtool", "rm", "a.edd", "M"}, ""},  // 3:MY FILE.TXT is not of user 0
      {{"kdtool", "get", "a.edd", "F"}, "F:O\\\"K\n"},
      {{"kdtool", "get", "a.edd", "1"}, ""},
      {{"kdtool", "get", "a.edd", "15:"}, "15:O\\\"K\n"},
      {{"kdtool", "get", "a.edd", "F:"}, "F:O\\\"K\n"},
      {{"kdtool", "get", "a.edd", "f:O"}, "f:O\\\"K\n"},
      {{"kdtool", "get", "a.edd", "03:"}, "03:MY\\ FILE.TXT\n"},
      {{"kdtool", "get", "a.edd", "16:"}, ""},
      {{"kdtool", "get", "a.edd", "G:"}, ""},
  };
  for (const Line& line : lines) {
    std::string words;
    for (const std::string& word : line.words) words += word + " ";
    SCOPED_TRACE(words);
    EXPECT_EQ(Complete(line.words), line.candidates);
  }
}

// Readline breaks a word at ":" too and replaces only what follows the last one: the
// candidates are the rest of the name, the words before it joined as the shell joins them.
TEST_F(Completion, NamesWithAUserAsReadlineSplitsThem) {
  struct Split_line {
    std::string line;
    std::vector<std::string> words;  // as readline splits the line
    std::string candidates;
  };
  const Split_line lines[] = {
      {"kdtool get a.edd 15:", {"kdtool", "get", "a.edd", "15", ":"}, "O\\\"K\n"},
      {"kdtool get a.edd F:O", {"kdtool", "get", "a.edd", "F", ":", "O"}, "O\\\"K\n"},
      {"kdtool rm a.edd 3:MY\\ F", {"kdtool", "rm", "a.edd", "3", ":", "MY\\ F"}, "MY\\ FILE.TXT\n"},
      {"kdtool get two.edd --disk 2 0:S", {"kdtool", "get", "two.edd", "--disk", "2", "0", ":", "S"}, "SECOND.DSK\n"},
      {"kdtool get a.edd A", {"kdtool", "get", "a.edd", "A"}, "A.COM\nA\\&B.BIN\n"},
  };
  for (const Split_line& line : lines) {
    SCOPED_TRACE(line.line);
    EXPECT_EQ(Complete(line.words, line.line), line.candidates);
  }
}

// Names as the machine made them, bytes 0x60..0x7E (small letters in code page 1251, Cyrillic
// capitals in KOI-7): offered as ls shows them, with --koi7 or KDTOOL_NAMES=koi7 in KOI-7, and
// every name offered reaches its file.
TEST_F(Completion, NamesAsLsShowsThemInEitherCodePage) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "igra", "COM", {});
  kd::test::Add_bytes(*kd, "IGRA", "DAT", {});
  kd::test::Add_bytes(*kd, "priwet", "txt", {}, 15);
  Write_image(*kd, "k.edd");
  struct Koi7_line {
    std::vector<std::string> words;
    std::string env;
    std::string candidates;
  };
  const Koi7_line lines[] = {
      {{"kdtool", "get", "k.edd", ""}, "", "0:igra.COM\n0:IGRA.DAT\nF:priwet.txt\n"},
      {{"kdtool", "rm", "k.edd", "i"}, "", "igra.COM\n"},
      {{"kdtool", "get", "--koi7", "k.edd", ""}, "", "0:ИГРА.COM\n0:IGRA.DAT\nF:ПРИВЕТ.ТЬТ\n"},
      {{"kdtool", "get", "k.edd", ""}, "KDTOOL_NAMES=koi7", "0:ИГРА.COM\n0:IGRA.DAT\nF:ПРИВЕТ.ТЬТ\n"},
      {{"kdtool", "rm", "--koi7", "k.edd", "И"}, "", "ИГРА.COM\n"},
      {{"kdtool", "cp", "k.edd", "15:П"}, "KDTOOL_NAMES=koi7", "15:ПРИВЕТ.ТЬТ\n"},
  };
  for (const Koi7_line& line : lines) {
    std::string words;
    for (const std::string& word : line.words) words += word + " ";
    SCOPED_TRACE(line.env + " " + words);
    const std::string candidates = Complete(line.words, "", line.env);
    EXPECT_EQ(candidates, line.candidates);
    const bool koi7 = !line.env.empty() || words.find("--koi7") != std::string::npos;
    for (size_t at = 0, end; (end = candidates.find('\n', at)) != std::string::npos; at = end + 1)
      EXPECT_EQ(Run(std::string("ls k.edd ") + (koi7 ? "--koi7 " : "") + candidates.substr(at, end - at)).status, 0)
          << candidates.substr(at, end - at);
  }
}

// undelete and ls --deleted offer the deleted files' names (each once) or their numbers;
// --user and --users-16-31-to user numbers, --keep the files of the image; salvage host files.
TEST_F(Completion, DeletedFilesUserNumbersAndSalvage) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "A", "COM", {1});
  kd::test::Add_bytes(*kd, "A", "COM", {2}, 2);
  kd::test::Add_bytes(*kd, "MY FILE", "TXT", {3});
  for (int n = 0; n < 3; ++n) kd::Delete_file(*kd, 0);  // the listing closes up after each
  Write_image(*kd, "d.edd");
  std::string users;
  for (int u = 0; u < 16; ++u) users += std::to_string(u) + "\n";
  const Line lines[] = {
      {{"kdtool", "undelete", "d.edd", ""}, "A.COM\nMY\\ FILE.TXT\n"},
      {{"kdtool", "undelete", "d.edd", "\\#"}, "\\#1\n\\#2\n\\#3\n"},
      {{"kdtool", "ls", "d.edd", "--deleted", "M"}, "MY\\ FILE.TXT\n"},
      {{"kdtool", "undelete", "d.edd", "A.COM", "--user", ""}, users},
      {{"kdtool", "undelete", "d.edd", "--as", "X", "--"}, "--user\n--as\n--force\n--disk\n--koi7\n"},
      {{"kdtool", "check", "a.edd", "--repair-dir", "--keep", "0:"}, "0:A.COM\n0:A\\&B.BIN\n"},
      {{"kdtool", "check", "a.edd", "--users-16-31-to", "1"}, "1\n10\n11\n12\n13\n14\n15\n"},
      {{"kdtool", "salvage", "n"}, "notes.txt\n"},
      {{"kdtool", "salvage", "notes.txt", "s"}, "sub/\n"},
  };
  for (const Line& line : lines) {
    std::string words;
    for (const std::string& word : line.words) words += word + " ";
    SCOPED_TRACE(words);
    EXPECT_EQ(Complete(line.words), line.candidates);
  }
}

TEST_F(Completion, NothingTypedIsRun) {
  Complete({"kdtool", "ls", "$(touch ran)", "`touch ran`", ""});
  Complete({"kdtool", "$(touch ran)", "a.edd", "--disk", ""});
  EXPECT_FALSE(std::filesystem::exists(dir.Path("ran")));
}

}  // namespace
