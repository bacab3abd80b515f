// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool run as a process, in a fresh folder per test.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Write_file;

using kd::test::Case;
using kd::test::Result;

// Works on the image a.edd in two ways: as raw bytes, for comparisons before and after a command,
// and as a state of the core, to read the directory without relying on kdtool's own listing.
class Kdtool : public kd::test::Kdtool_process {
 protected:
  std::vector<uint8_t> Image() { return Read_file(dir.Path("a.edd")); }
  // Loads a.edd into a state, as the editor's Open does.
  std::unique_ptr<kd::KD_state> State() {
    auto kd = kd::test::Blank_state();
    const auto bytes = Image();
    // Copies without a bound, so a.edd must be no larger than the state's image. The directory is
    // read only afterwards, since it comes from the copied bytes.
    std::copy(bytes.begin(), bytes.end(), kd->KD_image.begin());
    kd::Read_dir_kd(*kd);
    return kd;
  }
};

// What a row of the command table starts from: kdtool command lines run first.
using Setup = std::vector<std::string>;
const Setup Blank = {"new a.edd"};
const Setup Two_files = {"new a.edd", "add a.edd readme.txt in/e.com"};
const Setup Three_files = {"new a.edd", "add a.edd readme.txt in/e.com", "add a.edd readme.txt --as f:copy.txt"};

struct Row {
  Setup setup;
  Case run;
  // Left empty when the row expects no host file; made_bytes is then not looked at.
  std::string made = "";  // a host file the command writes
  std::vector<uint8_t> made_bytes = {};
};

TEST_F(Kdtool, CommandTable) {
  const std::string Built_for = kd::This_host == kd::Host_names::Windows ? " (Windows x86-64)" : "";
  Write_file(dir.Path("readme.txt"), Pattern(33 * 1024 - 10));
  // In a folder of its own: on Windows, E.COM that get writes would be this file.
  std::filesystem::create_directory(dir.Path("in"));
  Write_file(dir.Path("in/e.com"), {});
  Write_file(dir.Path("  .txt"), {1});
  Write_file(dir.Path("short.edd"), std::vector<uint8_t>(1000));
  auto readme = Read_file(dir.Path("readme.txt"));
  readme.resize(264 * 128, 0);
  // clang-format off
  const Row rows[] = {
      {{}, {"new a.edd", 0, "", ""}},
      {Blank, {"new a.edd", 1, "", "kdtool: host file exists: a.edd (--force replaces it)\n"}},
      {Blank, {"ls a.edd", 0, "free 234K used 0K entries 64\n", ""}},  // no file line at all
      {Two_files, {"ls a.edd 'E*.*' E.COM", 0, "0 E        COM   0K\nfree*", ""}},
      {Two_files, {"ls a.edd Q.TXT", 1, "", "kdtool: no such file: Q.TXT\n"}},
      {{"new a.edd", "add a.edd - --as VERYLONG.TXT </dev/null"}, {"ls a.edd", 0, "0 VERYLONG TXT   0K\n*", ""}},
      {Blank, {"add a.edd readme.txt in/e.com", 0, "", ""}},
      {Two_files, {"ls a.edd", 0, "0 README   TXT  33K\n0 E        COM   0K\nfree 201K used 33K entries 60\n", ""}},
      {Two_files, {"ls a.edd --json", 0,
       "{\"files\":[{\"slot\":0,\"user\":0,\"name\":\"README\",\"ext\":\"TXT\",\"records\":264,\"size_k\":33},"
       "{\"slot\":1,\"user\":0,\"name\":\"E\",\"ext\":\"COM\",\"records\":0,\"size_k\":0}],"
       "\"free_k\":201,\"used_k\":33,\"free_entries\":60}\n", ""}},
      {Two_files, {"add a.edd readme.txt", 1, "", "kdtool: readme.txt: 0:README.TXT exists (--replace replaces it)\n"}},
      {Blank, {"add a.edd '  .txt'", 1, "", "kdtool: invalid name:   .txt (the name is blank)\n"}},
      {Blank, {"add a.edd readme.txt --as 'my file'", 1, "", "kdtool: invalid name: my file (\" \" is not allowed; a new name takes A-Z, 0-9 and \".\")\n"}},
      {Blank, {"add a.edd readme.txt --as 16:X", 1, "", "kdtool: invalid name: 16:X (user number 16 is not 0..15 or 0..F)\n"}},
      {Blank, {"add a.edd readme.txt --as 'ф.txt'", 1, "", "kdtool: invalid name: ф.txt (\"ф\" is not allowed; a new name takes A-Z, 0-9 and \".\")\n"}},
      {Blank, {"add a.edd readme.txt in/e.com --as X", 2, "", "*"}},
      {Blank, {"add a.edd sub", 1, "", "*"}},
      {Blank, {"add a.edd missing", 1, "", "*"}},
      {Two_files, {"add a.edd readme.txt --as f:copy.txt", 0, "", ""}},
      {Three_files, {"get a.edd 15:COPY.TXT out.txt", 0, "", ""}, "out.txt", readme},
      {Two_files, {"get a.edd e.com", 0, "", ""}, "E.COM", {}},  // an empty file comes out empty
      {Two_files, {"get a.edd nothere", 1, "", "kdtool: no such file: nothere\n"}},
      {Two_files, {"get a.edd 0:README.TXT sub", 0, "", ""}, "sub/README.TXT", readme},
      {Three_files, {"ren a.edd readme.txt F:copy.txt", 1, "", "kdtool: file exists: F:COPY.TXT\n"}},
      {Two_files, {"ren a.edd readme.txt 'bad name'", 1, "", "kdtool: invalid name: bad name (\" \" is not allowed; a new name takes A-Z, 0-9 and \".\")\n"}},
      {Two_files, {"ren a.edd readme.txt docs.doc", 0, "", ""}},
      {Three_files, {"rm a.edd e.com 15:copy.txt", 0, "", ""}},
      {{"new a.edd", "add a.edd readme.txt"}, {"rm a.edd e.com", 1, "", "kdtool: no such file: e.com\n"}},
      {{"new a.edd", "add a.edd readme.txt", "ren a.edd readme.txt docs.doc"},
       {"ls a.edd", 0, "0 DOCS     DOC  33K\nfree 201K used 33K entries 61\n", ""}},
      {Two_files, {"check a.edd", 0, "checksums: ok\ndirectory: ok\n", ""}},
      {{}, {"ls short.edd", 1, "", "kdtool: not a quasi-disk or floppy image (size 1000; accepted: 262,144 bytes or 2 to 16 times that, 819,200 or 839,680 for a floppy): short.edd; kdtool salvage short.edd OUT makes an image of the nearest size\n"}},
      {{}, {"ls nothere.edd", 1, "", "kdtool: no such image file: nothere.edd\n"}},
      {{}, {"ls", 2, "", "*"}},
      {Blank, {"ls a.edd --bogus", 2, "", "*"}},
      {{}, {"frobnicate", 2, "", "*"}},
      {{}, {"", 2, "", "*"}},
      {{}, {"--version", 0, "kdtool " KVASAR_VERSION + Built_for + "\n", ""}},
      {{}, {"--help", 0, "kdtool: files in Vector-06C*", ""}},
      {{}, {"-h", 0, "kdtool: files in Vector-06C*", ""}},
      {{}, {"help", 0, "kdtool: files in Vector-06C*", ""}},
      {{}, {"help get", 0, "usage: kdtool get IMAGE NAME [DEST] [--text] [--sync]\ncopy files out*", ""}},
      {{}, {"get --help", 0, "usage: kdtool get IMAGE NAME [DEST] [--text] [--sync]\ncopy files out*", ""}},
      {Blank, {"rm a.edd -h", 0, "usage: kdtool rm IMAGE NAME...\n*", ""}},
      {{}, {"help frobnicate", 2, "", "kdtool: unknown command: frobnicate\n*"}},
  };
  // clang-format on
  for (const auto& row : rows) {
    const Case& c = row.run;
    SCOPED_TRACE(c.args);
    // Each row starts afresh from its own setup.
    for (const char* made : {"a.edd", "out.txt", "E.COM"}) std::filesystem::remove(dir.Path(made));
    std::filesystem::remove_all(dir.Path("sub"));
    std::filesystem::create_directory(dir.Path("sub"));
    for (const auto& step : row.setup) ASSERT_EQ(Run(step).status, 0) << step;
    const Result r = Expect(c);
    EXPECT_EQ(c.status == 2, r.err.find("usage:") != std::string::npos);
    if (!row.made.empty()) {
      EXPECT_TRUE(std::filesystem::exists(dir.Path(row.made)));
      EXPECT_EQ(Read_file(dir.Path(row.made)), row.made_bytes);
    }
  }
}

TEST_F(Kdtool, FailedCommandsLeaveTheImageUnchanged) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  Write_file(dir.Path("one.bin"), Pattern(1000));
  Write_file(dir.Path("huge.bin"), Pattern(235 * 1024));
  ASSERT_EQ(Run("add a.edd one.bin").status, 0);
  const auto before = Image();
  // clang-format off
  const Case cases[] = {
      {"add a.edd two.bin huge.bin", 1, "", "*"},  // the first would fit: all or nothing
      {"add a.edd huge.bin", 1, "", "kdtool: no free space\n"},
      {"rm a.edd one.bin nothere", 1, "", "kdtool: no such file: nothere\n"},
      {"get a.edd one.bin no/such/folder/x", 1, "", "*"},
  };
  // clang-format on
  Write_file(dir.Path("two.bin"), Pattern(500));
  for (const auto& c : cases) {
    Expect(c);
    EXPECT_EQ(Image(), before) << c.args;
  }
  // A damaged image keeps its wrong checksums until asked to repair them.
  auto damaged = before;
  damaged[kd::Checksum_table + 7] ^= 1;
  damaged[kd::Checksum_table + 100] ^= 1;
  Write_file(dir.Path("a.edd"), damaged);
  EXPECT_EQ(Run("check a.edd").out,
            "checksums: 2 sectors wrong: sectors 3, 50 (the directory)\ndirectory: ok\n"
            "--repair would rewrite the checksum table for 2 sectors (the directory): their data may "
            "still be damaged\n");
  EXPECT_EQ(Run("check a.edd").status, 1);
  EXPECT_EQ(Image(), damaged);
  Expect({"check a.edd --repair", 0,
          "checksums: 2 sectors wrong: sectors 3, 50 (the directory)\ndirectory: ok\n"
          "checksum table rewritten for 2 sectors (the directory): their data may still be damaged\n", ""});
  EXPECT_EQ(Image(), before);
  EXPECT_EQ(Run("check a.edd").out, "checksums: ok\ndirectory: ok\n");
}

TEST_F(Kdtool, ReplaceDeletesTheOldFileInTheSameChange) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  Write_file(dir.Path("f.bin"), Pattern(5000, 1));
  ASSERT_EQ(Run("add a.edd f.bin").status, 0);
  // The same host name with other contents and fewer blocks, so blocks of the old file that were
  // not released would show in the free space.
  Write_file(dir.Path("f.bin"), Pattern(3000, 2));
  EXPECT_EQ(Run("add a.edd f.bin --replace").status, 0);
  // 3000 bytes take 3 blocks and one entry: 234 - 3 = 231K and 63 entries are free, as if the 5K
  // file had not been there.
  EXPECT_EQ(Run("ls a.edd").out, "0 F        BIN   3K\nfree 231K used 3K entries 63\n");
  EXPECT_EQ(Run("get a.edd f.bin back.bin").status, 0);
  auto expected = Pattern(3000, 2);
  // 3000 bytes fill 24 records, so 3072 bytes come back, with zeros after the host's own.
  expected.resize(3072, 0);
  EXPECT_EQ(Read_file(dir.Path("back.bin")), expected);
}

TEST_F(Kdtool, ImagesMatchTheCoreByteForByte) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  // The sizes cover a part of one record, exactly one full entry of 16K, a file of three entries
  // and an empty file. The names add cases of cutting and of a missing extension.
  const std::vector<std::pair<std::string, size_t>> files = {
      {"prog.com", 100}, {"data.dat", 16384}, {"long-file_name.text", 40000}, {"noext", 0}};
  std::string names;
  auto kd = kd::test::Blank_state();
  for (const auto& [name, size] : files) {
    Write_file(dir.Path(name), Pattern(size, static_cast<unsigned>(size)));
    names += " " + name;
    // Get_fn takes the name from the path before Add_host_file stores the contents, and the
    // refresh follows each file so that the next add starts from an up-to-date state.
    kd::Get_fn(*kd, dir.Path(name));
    ASSERT_TRUE(kd::Add_host_file(
                    *kd, kd->Cur_entry(), dir.Path(name), [](int64_t) {}, [](int64_t) {}) == kd::Add_outcome::Ok);
    kd::Refresh_after_change(*kd);
  }
  // One command for all four files, in the order the core took them; entries and blocks are given
  // out in turn, so another order would give another image.
  ASSERT_EQ(Run("add a.edd" + names).status, 0);
  EXPECT_TRUE(Image() == std::vector<uint8_t>(kd->KD_image.begin(), kd->KD_image.end()));
}

TEST_F(Kdtool, ScriptedSession) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  Write_file(dir.Path("game.com"), Pattern(45000, 7));
  Write_file(dir.Path("save.dat"), Pattern(300, 8));
  ASSERT_EQ(Run("add a.edd game.com").status, 0);
  ASSERT_EQ(Run("add a.edd save.dat --as 2:SAVE.DAT").status, 0);
  ASSERT_EQ(Run("add a.edd save.dat --as 3:SAVE.DAT").status, 0);
  // 45000 bytes are 352 records, 44K in three entries. With the two small files that makes 46K and
  // five entries, hence 188K and 59 free.
  EXPECT_EQ(Run("ls a.edd").out,
            "0 GAME     COM  44K\n2 SAVE     DAT   1K\n3 SAVE     DAT   1K\nfree 188K used 46K entries 59\n");
  // The new name carries no user number, and the listing below shows that the file stays with user
  // 2.
  ASSERT_EQ(Run("ren a.edd 2:save.dat SLOT1.DAT").status, 0);
  ASSERT_EQ(Run("rm a.edd 3:save.dat").status, 0);
  ASSERT_EQ(Run("get a.edd game.com").status, 0);
  auto game = Pattern(45000, 7);
  game.resize(45056, 0);
  EXPECT_EQ(Read_file(dir.Path("GAME.COM")), game);
  EXPECT_EQ(Run("ls a.edd").out, "0 GAME     COM  44K\n2 SLOT1    DAT   1K\nfree 189K used 45K entries 60\n");
  EXPECT_EQ(Run("check a.edd").out, "checksums: ok\ndirectory: ok\n");
  // Looks at the result through the core as well, so that the listing and the check are not the
  // only witnesses.
  auto kd = State();
  EXPECT_EQ(kd::KS_kd(*kd), 0);
  EXPECT_EQ(kd->Free_dir, 60);
}

TEST_F(Kdtool, DefaultHostNameIsMadeSafe) {
  auto kd = kd::test::Blank_state();
  kd::test::Put_entry(*kd, 0, 0, ".", "", 0, 1, {2});        // ".." names it: name ".", no ext
  kd::test::Put_entry(*kd, 1, 0, "A/B", "\xCF", 0, 1, {3});  // "П" in code page 1251
  kd::KS_kd(*kd);
  Write_file(dir.Path("a.edd"), std::vector<uint8_t>(kd->KD_image.begin(), kd->KD_image.end()));
  EXPECT_EQ(Run("get a.edd ..").status, 0);
  // Windows drops a name's last ".": "_." would be "_" there.
  const bool windows = kd::This_host == kd::Host_names::Windows;
  EXPECT_TRUE(std::filesystem::exists(dir.Path(windows ? "__" : "_.")));
  EXPECT_EQ(Run("get a.edd 'A/B.П'").status, 0);
  EXPECT_TRUE(std::filesystem::exists(kd::Host_path(dir.Path("A_B.П"))));
}

}  // namespace

namespace {

TEST_F(Kdtool, ImagesThatAreNoFilesAndLinksAtDefaultNames) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and symbolic links are POSIX's";
#else
  ASSERT_EQ(Run("new a.edd").status, 0);
  Write_file(dir.Path("one.txt"), Pattern(100));
  ASSERT_EQ(Run("add a.edd one.txt").status, 0);
  std::filesystem::create_directory(dir.Path("folder"));
  std::filesystem::create_directory(dir.Path("out"));
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  Write_file(dir.Path("victim.txt"), {7});
  std::filesystem::create_symlink("../victim.txt", dir.Path("out/ONE.TXT"));
  std::filesystem::create_symlink("victim.txt", dir.Path("named.txt"));
  // clang-format off
  const Case cases[] = {
      {"ls folder", 1, "", "kdtool: the image is a folder: folder\n"},
      {"ls fifo", 1, "", "kdtool: the image is a FIFO: fifo\n"},
      {"add fifo one.txt", 1, "", "kdtool: the image is a FIFO: fifo\n"},
      {"get a.edd one.txt fifo", 1, "", "kdtool: no reader on FIFO: fifo\n"},
      {"new fifo --force", 1, "", "kdtool: no reader on FIFO: fifo\n"},
      {"get a.edd one.txt out", 1, "", "kdtool: will not write through a symbolic link: out/ONE.TXT\n"},
  };
  // clang-format on
  for (const auto& c : cases) Expect(c);
  EXPECT_EQ(Read_file(dir.Path("victim.txt")), std::vector<uint8_t>{7});
  // A link the person names is followed; the link itself stays.
  EXPECT_EQ(Run("get a.edd one.txt named.txt").status, 0);
  EXPECT_EQ(Read_file(dir.Path("victim.txt")).size(), 128u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("named.txt")));
#endif
}

#ifdef _WIN32
using pid_t = void*;

// Starts "kdtool <args>" in the test folder without waiting; returns its process.
pid_t Start(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  std::string words;
  for (const auto& a : args) words += " '" + a + "'";
  return kd::test::Start_windows_process(folder, kd::test::Kdtool_exe(), words + " >NUL 2>NUL");
}

int Wait(pid_t child) { return kd::test::Wait_windows_process(child); }
#else
// Starts "kdtool <args>" in the test folder without waiting; returns its process id.
pid_t Start(const std::filesystem::path& folder, std::vector<std::string> args) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(9);
    args.insert(args.begin(), KDTOOL_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(KDTOOL_PATH, argv.data());
    _exit(9);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST_F(Kdtool, ParallelWritersLoseNothing) {
  constexpr int Writers = 8;
  for (int w = 0; w < Writers; ++w) Write_file(dir.Path("F" + std::to_string(w) + ".BIN"), Pattern(3000, w));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Run("new a.edd --force").status, 0);
    std::vector<pid_t> children;
    // All writers are started before the first is waited for, so that they really compete for the
    // image.
    for (int w = 0; w < Writers; ++w) children.push_back(Start(dir.Root(), {"add", "a.edd", "F" + std::to_string(w) + ".BIN"}));
    for (pid_t child : children) EXPECT_EQ(Wait(child), 0);
    // Each file of 3000 bytes takes one entry, so 56 must be left. Had two writers started from
    // the same old image, the later save would have dropped the other's file and more entries
    // would be free.
    EXPECT_EQ(State()->Free_dir, 64 - Writers);
  }
  // An add beside a remove ends as one of the two serial orders would.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Run("new a.edd --force").status, 0);
    ASSERT_EQ(Run("add a.edd F0.BIN").status, 0);
    const pid_t add = Start(dir.Root(), {"add", "a.edd", "F1.BIN"});
    const pid_t rm = Start(dir.Root(), {"rm", "a.edd", "F0.BIN"});
    EXPECT_EQ(Wait(add), 0);
    EXPECT_EQ(Wait(rm), 0);
    // Both serial orders end with F1.BIN alone, 3K and one entry, so a single expected listing
    // serves for either.
    EXPECT_EQ(Run("ls a.edd").out, "0 F1       BIN   3K\nfree 231K used 3K entries 63\n");
  }
}

}  // namespace

namespace {

TEST_F(Kdtool, AReaderWaitsForAWriterAndThenReadsTheNewImage) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  {
    // The block ends this lock before the writer below asks for its own.
    const kd::Image_lock other_reader(dir.Path("a.edd"), kd::Lock_mode::Shared);
    EXPECT_EQ(Run("ls a.edd").err, "");  // readers share the lock
  }
  std::atomic<bool> done = false;
  // Written by the thread without a lock of its own; it is read only after join, which makes the
  // write visible here.
  Result listing;
  // Declared outside the block that holds the writer's lock, since the thread can finish only once
  // that lock is gone and has to be joined after it.
  std::thread reader;
  {
    const kd::Image_lock writer(dir.Path("a.edd"));  // as a kdtool add holds it
    reader = std::thread([&] {
      listing = Run("ls a.edd");
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // EXPECT and not ASSERT: returning from here would destroy a thread that is not yet joined,
    // and that ends the whole program.
    EXPECT_FALSE(done);
    auto kd = kd::test::Blank_state();
    kd::test::Add_bytes(*kd, "NEW", "BIN", Pattern(100));
    // Saved while the lock is still held. The reader must therefore open the image after its wait;
    // one that had opened it earlier would list the old, empty disk.
    kd::Save_image_file(dir.Path("a.edd"), kd->KD_image);  // replaced, as a writer does
  }
  reader.join();
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out.substr(0, 8), "0 NEW   ");
  EXPECT_EQ(listing.err, "kdtool: waiting for a.edd: another program is using it\n");
}

}  // namespace

namespace {

TEST_F(Kdtool, AChangeSaysWhenItRewritesAWrongChecksumTable) {
  struct Damage_case {
    const char* what;
    std::vector<int> sectors_hit;  // the records whose bytes change behind the table's back
    std::string err;
  };
  auto kd = kd::test::Blank_state();
  // 3000 bytes fill three blocks of 1K, and B.BIN gets block 5. At eight sectors to a block,
  // sector 17 lies in A.BIN, sector 40 in B.BIN, and sectors 800 and 807 in block 100, which is
  // free.
  kd::test::Add_bytes(*kd, "A", "BIN", Pattern(3000));  // blocks 2..4
  kd::test::Add_bytes(*kd, "B", "BIN", Pattern(100, 2));
  kd::KS_kd(*kd);
  // clang-format off
  const Damage_case cases[] = {
      {"a right table", {}, ""},
      {"one file's sector", {2 * 8 + 1}, "kdtool: a.edd: 1 sector had wrong checksums (files 0:A.BIN); the table is rewritten\n"},
      {"two files and a free block", {2 * 8, 5 * 8, 100 * 8}, "kdtool: a.edd: 3 sectors had wrong checksums (files 0:A.BIN, 0:B.BIN); the table is rewritten\n"},
      {"a free block only", {100 * 8 + 7}, "kdtool: a.edd: 1 sector had wrong checksums; the table is rewritten\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A full copy of the state, so the damage of one case does not carry over. The bytes change
    // after the checksums were computed, which is what makes the table wrong.
    auto damaged = *kd;
    for (int s : c.sectors_hit) damaged.KD_image[kd::Sector_offset(s)] ^= 0x55;
    Write_image(damaged);
    // A rename touches no file data, but it saves the image with a new table. The warning is the
    // last sign of the damage, as the check below no longer finds any.
    Expect({"ren a.edd B.BIN C.BIN", 0, "", c.err});
    Expect({"check a.edd", 0, "checksums: ok\ndirectory: ok\n", ""});  // the damage is gone from view
  }
}

TEST_F(Kdtool, CheckNamesTheWrongSectorsAndTheirFiles) {
  struct Sector_case {
    const char* what;
    std::vector<int> sectors_hit;
    std::string wrong;      // the checksum line
    std::string rewritten;  // what --repair does to the table, and check says it would do
  };
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "A", "BIN", Pattern(4000));  // blocks 2..5
  kd::test::Add_bytes(*kd, "B", "BIN", Pattern(100, 2));  // block 6
  kd::KS_kd(*kd);
  std::vector<int> many;  // every record of A's four blocks but the last seven
  for (int s = 2 * 8; s < 6 * 8 - 7; ++s) many.push_back(s);
  // clang-format off
  const Sector_case cases[] = {
      {"one sector of a file", {6 * 8 + 1}, "1 sector wrong: sector 49 (files 0:B.BIN)",
       "checksum table for 1 sector (files 0:B.BIN): its data may still be damaged"},
      {"the directory and a free block", {3, 100 * 8}, "2 sectors wrong: sectors 3, 800 (the directory)",
       "checksum table for 2 sectors (the directory): their data may still be damaged"},
      {"a free block only", {100 * 8 + 7}, "1 sector wrong: sector 807",
       "checksum table for 1 sector: its data may still be damaged"},
      {"more than twenty", many,
       "25 sectors wrong: sectors 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, "
       "33, 34, 35 \u2026 and 5 more (files 0:A.BIN)",
       "checksum table for 25 sectors (files 0:A.BIN): their data may still be damaged"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto damaged = *kd;
    // A name byte in the directory's sectors: the directory itself stays sound.
    for (int s : c.sectors_hit) damaged.KD_image[kd::Sector_offset(s) + 1] ^= 0x55;
    Write_image(damaged);
    const std::string found = "checksums: " + c.wrong + "\ndirectory: ok\n";
    const std::string table = "checksum table", rest = c.rewritten.substr(table.size());
    Expect({"check a.edd", 1, found + "--repair would rewrite the " + table + rest + "\n", ""});
    Expect({"check a.edd --repair", 0, found + table + " rewritten" + rest + "\n", ""});
    Expect({"check a.edd", 0, "checksums: ok\ndirectory: ok\n", ""});
  }
}

// How a name the user gives or a host file's name becomes a name in the image, and what is
// said when it is refused or changed; a refused command leaves the image as it was.
TEST_F(Kdtool, NamesThatChangeOrCannotBeStoredSaySo) {
  struct Name_case {
    std::string args;
    int status;
    std::string err;
    std::string listed;  // the file lines of ls afterwards
  };
  for (const char* host : {"my-file", "Привет.txt", "very_long_filename_document.text", "a-b.txt",
                           "a_b.txt", "game.com", "B.BIN"})
    Write_file(dir.Path(host), Pattern(100));
  const std::string untouched = "0 B        BIN   1K\n";
  // clang-format off
  const Name_case cases[] = {
      {"add a.edd my-file Привет.txt very_long_filename_document.text game.com", 0,
       "kdtool: my-file stored as 0:MYAFILE\n"
       "kdtool: Привет.txt stored as 0:AAAAAA.TXT\n"
       "kdtool: very_long_filename_document.text stored as 0:VERYALON.TEX\n",
       untouched + "0 MYAFILE        1K\n0 AAAAAA   TXT   1K\n0 VERYALON TEX   1K\n0 GAME     COM   1K\n"},
      {"add a.edd my-file --quiet", 0, "", untouched + "0 MYAFILE        1K\n"},
      {"add a.edd my-file --as 3:mine", 0, "", untouched + "3 MINE           1K\n"},
      {"add a.edd B.BIN", 1, "kdtool: B.BIN: 0:B.BIN exists (--replace replaces it)\n", untouched},
      {"add a.edd my-file a-b.txt a_b.txt", 1,
       "kdtool: a-b.txt and a_b.txt would both be stored as 0:AAB.TXT\n", untouched},
      {"add a.edd a-b.txt a_b.txt --replace", 1,
       "kdtool: a-b.txt and a_b.txt would both be stored as 0:AAB.TXT\n", untouched},
      {"add a.edd game.com --as TOOLONGNAME", 1, "kdtool: name longer than 8 characters: TOOLONGNAME\n", untouched},
      {"add a.edd game.com --as game.coms", 1, "kdtool: extension longer than 3 characters: game.coms\n", untouched},
      {"add a.edd game.com --as 0:", 1, "kdtool: invalid name: 0: (the name is blank)\n", untouched},
      {"add a.edd game.com --as :GAME", 1, "kdtool: invalid name: :GAME (no user number before \":\")\n", untouched},
      {"ren a.edd B.BIN TOOLONGNAME", 1, "kdtool: name longer than 8 characters: TOOLONGNAME\n", untouched},
      {"ren a.edd B.BIN my-file", 1,
       "kdtool: invalid name: my-file (\"-\" is not allowed; a new name takes A-Z, 0-9 and \".\")\n", untouched},
      {"ren a.edd B.BIN new.bin", 0, "", "0 NEW      BIN   1K\n"},
      {"rm a.edd BLONGNAME.BIN", 1, "kdtool: name longer than 8 characters: BLONGNAME.BIN\n", untouched},
      {"get a.edd '\U0001F600'", 1, "kdtool: invalid name: \U0001F600 (\"\U0001F600\" has no byte in code page 1251)\n", untouched},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The cases start from an image with B.BIN alone, so the expected listings begin with its line
    // unless the case renames it.
    ASSERT_EQ(Run("new a.edd --force").status, 0);
    ASSERT_EQ(Run("add a.edd B.BIN").status, 0);
    const auto before = Image();
    Expect({c.args, c.status, "", c.err});
    const std::string listing = Run("ls a.edd").out;
    // Cuts off the line of totals. Stored names are in upper case in these cases, so the first
    // "free" is the start of that line.
    EXPECT_EQ(listing.substr(0, listing.find("free")), c.listed);
    if (c.status != 0) {
      // The listing alone would miss a change in data blocks or checksums, so a refused command is
      // also held to the exact bytes.
      EXPECT_EQ(Image(), before);
    }
  }
}

}  // namespace
