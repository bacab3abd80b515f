// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool mount through a real FUSE mount: file operations in the mounted folder give the image
// that kdtool's own commands give a copy, byte for byte; names that do not fit, a full disk,
// programs beside the mount, parallel writers and a killed mount. Every command through the
// mount runs under timeout, and every mount is undone, whatever a test found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/image_fixture.h"

namespace {

namespace fs = std::filesystem;
using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Write_file;

// Whether done() becomes true within seconds, asked every 20 ms.
bool Within(double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Shell_result {
  int status;
  std::string output;  // standard output and error
};

class Mount : public ::testing::Test {
 protected:
  void SetUp() override {
    const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "/dev/fuse cannot be opened (" << std::strerror(errno) << "): no FUSE mount here";
    close(fd);
    if (std::system("command -v fusermount3 >/dev/null") != 0) GTEST_SKIP() << "no fusermount3 (Debian's fuse3)";
    fs::create_directories(dir.Path("mnt"));
    fs::create_directories(dir.Path("host"));
  }
  void TearDown() override { Unmount(); }

  // Runs a shell script in the test folder, $K being kdtool and $M the mounted folder, for at
  // most a minute.
  Shell_result Sh(const std::string& script) {
    Write_file(dir.Path(".script"), Bytes(script));
    const std::string line = "cd '" + dir.Root().string() + "' && K='" KDTOOL_PATH
                             "' M=mnt timeout -k 5 60 sh .script >.output 2>&1";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Text(".output")};
  }
  std::string Text(const std::string& name) {
    const auto bytes = Read_file(dir.Path(name));
    return {bytes.begin(), bytes.end()};
  }
  void Kdtool(const std::string& args) {
    const Shell_result r = Sh("$K " + args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.output;
  }

  // Whether mnt is a mount point now: from the table of mounts, never by looking into it.
  bool Mounted() {
    std::ifstream table("/proc/self/mountinfo");
    const std::string point = " " + dir.Path("mnt") + " ";
    for (std::string line; std::getline(table, line);)
      if (line.find(point) != std::string::npos) return true;
    return false;
  }

  // kdtool mount IMAGE mnt -f ..., as a child of the test, until the folder is mounted.
  void Start(const std::string& image, const std::vector<std::string>& options = {}) {
    std::vector<std::string> words = {"kdtool", "mount", dir.Path(image), dir.Path("mnt"), "-f"};
    words.insert(words.end(), options.begin(), options.end());
    mount_pid = fork();
    if (mount_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its mount with it
      const int err = open(dir.Path("mount.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(err, 2);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(KDTOOL_PATH, argv.data());
      _exit(127);
    }
    ASSERT_TRUE(Within(10, [&] { return Mounted(); })) << "not mounted: " << Text("mount.err");
  }

  // Whether the mount process has ended (its status in mount_status when it was our child;
  // one left in the background is another's to reap).
  bool Ended() {
    if (waitpid(mount_pid, &mount_status, WNOHANG) == mount_pid) return true;
    if (errno != ECHILD) return false;
    std::ifstream stat("/proc/" + std::to_string(mount_pid) + "/stat");
    std::string pid, command, state;
    return !(stat >> pid >> command >> state) || state == "Z";
  }

  // fusermount3 -u, then a lazy unmount; the mount process ends, or is killed.
  void Unmount() {
    if (Mounted()) std::system(("fusermount3 -u '" + dir.Path("mnt") + "' 2>/dev/null").c_str());
    if (!Within(5, [&] { return !Mounted(); }))
      std::system(("fusermount3 -uz '" + dir.Path("mnt") + "'").c_str());
    if (mount_pid <= 0) return;  // never kill(0): that would be our own group
    if (!Within(10, [&] { return Ended(); })) {
      kill(mount_pid, SIGKILL);
      Within(10, [&] { return Ended(); });
    }
    mount_pid = 0;
  }

  // The mount process that kdtool mount left in the background, found by its command line.
  pid_t Background_mount() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream file(entry.path() / "cmdline");
      std::stringstream words;
      words << file.rdbuf();
      if (words.str().find(std::string("mount") + '\0' + dir.Path("a.edd") + '\0' + dir.Path("mnt")) != std::string::npos)
        return std::stoi(entry.path().filename().string());
    }
    return 0;
  }

  kd::test::Temp_dir dir;
  pid_t mount_pid = 0;
  int mount_status = 0;
};

// A step done through the mount and the kdtool commands that do the same to a copy.
struct Step {
  const char* through_mount;
  const char* with_kdtool;
};

const Step steps[] = {
    {"cp host/A.BIN $M/", "$K add $C host/A.BIN $D"},
    {"cp host/C.BIN $M/a.bin", "$K add $C host/C.BIN --as A.BIN --replace $D"},
    {"mkdir $M/u2 && cp host/B.TXT $M/u2/", "$K add $C host/B.TXT --as 2:B.TXT $D"},
    {"mv $M/A.BIN $M/u2/D.BIN", "$K ren $C A.BIN 2:D.BIN $D"},
    {"printf more >>$M/u2/B.TXT",
     "rm -f t && $K get $C 2:B.TXT t $D && printf more >>t && $K add $C t --as 2:B.TXT --replace $D"},
    {"truncate -s 200 $M/u2/D.BIN",
     "rm -f t && $K get $C 2:D.BIN t $D && truncate -s 200 t && $K add $C t --as 2:D.BIN --replace $D"},
    {": >$M/E", "$K add $C host/E $D"},
    {"rm $M/u2/B.TXT", "$K rm $C 2:B.TXT $D"},
    {"cp host/C.BIN $M/u2/F.BIN && mv $M/u2/F.BIN $M/E",
     "$K add $C host/C.BIN --as 2:F.BIN $D && $K rm $C E $D && $K ren $C 2:F.BIN 0:E $D"},
};

TEST_F(Mount, FileOperationsGiveTheImageThatKdtoolGivesACopy) {
  Write_file(dir.Path("host/A.BIN"), Pattern(300, 1));
  Write_file(dir.Path("host/B.TXT"), Bytes("text\n"));
  Write_file(dir.Path("host/C.BIN"), Pattern(5000, 2));
  Write_file(dir.Path("host/E"), {});
  // A quasi-disk, disk 2 of a file of two (disk 1 must stay as it is), a floppy.
  for (const auto& [make, disk] : {std::pair{"new img --force --disks 2 && $K add img host/B.TXT --disk 1", "--disk 2"},
                                   std::pair{"new img --force", ""}, std::pair{"new img --force --floppy 80", ""}}) {
    SCOPED_TRACE(make);
    Kdtool(make);
    fs::copy_file(dir.Path("img"), dir.Path("copy"), fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Start("img", *disk ? std::vector<std::string>{"--disk", "2"} : std::vector<std::string>{}));
    const std::string vars = std::string("C=copy D='") + disk + "'\n";
    for (const Step& step : steps) {
      SCOPED_TRACE(step.through_mount);
      const Shell_result mounted = Sh(step.through_mount);
      ASSERT_EQ(mounted.status, 0) << mounted.output;
      const Shell_result copy = Sh(vars + step.with_kdtool);
      ASSERT_EQ(copy.status, 0) << copy.output;
      ASSERT_TRUE(Read_file(dir.Path("img")) == Read_file(dir.Path("copy")));
    }
    // Read back as unpack writes the files; df tells the disk's free K and entries as ls does.
    Kdtool("unpack copy out " + std::string(disk));
    const Shell_result diff = Sh("diff -r out $M");
    EXPECT_EQ(diff.status, 0) << diff.output;
    const Shell_result df = Sh("df -k --output=avail,iavail $M | tail -n 1 | tr -s ' '");
    const Shell_result ls = Sh(std::string("$K ls copy ") + disk + " | tail -n 1");
    EXPECT_NE(ls.output.find("free" + df.output.substr(0, df.output.rfind(' ')) + "K"), std::string::npos)
        << df.output << ls.output;
    EXPECT_NE(ls.output.find("entries" + df.output.substr(df.output.rfind(' '))), std::string::npos);
    Unmount();
    fs::remove_all(dir.Path("out"));
  }
}

TEST_F(Mount, OrdinaryToolsWriteAndReadThroughTheMount) {
  // Whole records, so that what comes back is what went in.
  for (const auto& [name, seed] : {std::pair{"tree/GAME.COM", 1}, std::pair{"tree/u3/LEVEL.DAT", 2},
                                   std::pair{"more/README.TXT", 3}, std::pair{"more/u5/DATA.BIN", 4}}) {
    fs::create_directories(fs::path(dir.Path(name)).parent_path());
    Write_file(dir.Path(name), Pattern(128 * (3 + seed), seed));
  }
  Write_file(dir.Path("Makefile"), Bytes("mnt/OUT.BIN: tree/GAME.COM\n\tcat tree/GAME.COM tree/GAME.COM >$@\n"));
  Kdtool("new a.edd");
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  for (const char* script :
       {"cp -r tree/. $M/ && diff -r tree $M", "rsync -r --inplace more/ $M/ && diff -r more/u5 $M/u5",
        "make && make -q && cat tree/GAME.COM tree/GAME.COM | cmp - $M/OUT.BIN",
        "vim -u NONE -i NONE -n -N -es -c 'set nobackup nowritebackup' -c 'normal! ihello' -c wq $M/V.TXT"
        " && $K get a.edd V.TXT - --text | grep -qx hello"}) {
    const Shell_result r = Sh(script);
    EXPECT_EQ(r.status, 0) << script << ": " << r.output;
  }
  // rsync without --inplace writes under a temporary name, which 8.3 cannot hold: it says so.
  const auto before = Read_file(dir.Path("a.edd"));
  fs::create_directories(dir.Path("new"));
  Write_file(dir.Path("new/NEW.TXT"), Bytes("new\n"));
  const Shell_result r = Sh("rsync -r new/ $M/");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("File name too long"), std::string::npos) << r.output;
  EXPECT_TRUE(Read_file(dir.Path("a.edd")) == before);
}

TEST_F(Mount, WhatDoesNotFitTheImageIsRefusedAndNothingIsCut) {
  Kdtool("new a.edd");
  Write_file(dir.Path("host/A.TXT"), Bytes("a\n"));
  Kdtool("add a.edd host/A.TXT");
  const auto before = Read_file(dir.Path("a.edd"));
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  const std::pair<const char*, const char*> refused[] = {
      {"touch $M/LONGERNAME.TXT", "File name too long"}, {"touch $M/A.LONG", "File name too long"},
      {"touch \"$M/A B.TXT\"", "Invalid argument"},      {"touch $M/A:B", "Invalid argument"},
      {"touch \"$M/A*.TXT\"", "Invalid argument"},       {"touch $M/ПРИВЕТ.TXT", "Invalid argument"},
      {"mkdir $M/DIR", "Operation not permitted"},     {"mkdir $M/u16", "Operation not permitted"},
      {"ln $M/A.TXT $M/B.TXT", "Operation not permitted"}, {"ln -s A.TXT $M/L", "Operation not permitted"},
      {"mkfifo $M/F", "Operation not permitted"},      {"chmod 700 $M/A.TXT", "Operation not permitted"},
      {"mv $M/A.TXT $M/TOOLONGNAME", "File name too long"}};
  for (const auto& [script, why] : refused) {
    const Shell_result r = Sh(script);
    EXPECT_NE(r.status, 0) << script;
    EXPECT_NE(r.output.find(why), std::string::npos) << script << ": " << r.output;
  }
  EXPECT_TRUE(Read_file(dir.Path("a.edd")) == before);
  EXPECT_EQ(Sh("ls $M").output, "A.TXT\n");
  Unmount();
  // With --koi7 a Cyrillic name is a name of the machine's.
  ASSERT_NO_FATAL_FAILURE(Start("a.edd", {"--koi7"}));
  const Shell_result r = Sh("cp host/A.TXT $M/привет.txt && ls $M && $K ls a.edd --koi7 | grep -c ПРИВЕТ");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "A.TXT\nПРИВЕТ.TXT\n1\n");
}

TEST_F(Mount, AFullDiskFailsTheWriteOrTheCloseAndKeepsTheImage) {
  Kdtool("new a.edd");
  Write_file(dir.Path("host/FILL"), Pattern((234 - 3) * 1024));  // 3 K left
  Write_file(dir.Path("host/BIG"), Pattern(10 * 1024));
  Write_file(dir.Path("host/TWO"), Pattern(2 * 1024));
  Kdtool("add a.edd host/FILL");
  auto before = Read_file(dir.Path("a.edd"));
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  Shell_result r = Sh("cp host/BIG $M/");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
  EXPECT_TRUE(Read_file(dir.Path("a.edd")) == before);
  // A file that fitted when it was written, but not when it is closed: kdtool took the room.
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(dir.Path("mnt/LATE").c_str(), O_WRONLY | O_CREAT, 0644);
    const auto bytes = Pattern(2000);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != 2000) _exit(100);
    if (std::system(("'" KDTOOL_PATH "' add '" + dir.Path("a.edd") + "' '" + dir.Path("host/TWO") + "'").c_str()) != 0)
      _exit(101);
    _exit(close(fd) == 0 ? 0 : errno);
  }
  int status = -1;
  ASSERT_TRUE(Within(30, [&] { return waitpid(writer, &status, WNOHANG) == writer; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ENOSPC) << status;
  r = Sh("ls $M");
  EXPECT_EQ(r.output, "FILL\nTWO\n");
}

TEST_F(Mount, AChangeBesideTheMountIsSeenAtOnceAndNeverUndone) {
  Kdtool("new a.edd");
  Write_file(dir.Path("host/A.BIN"), Pattern(700, 1));
  Write_file(dir.Path("host/B.BIN"), Pattern(900, 2));
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  for (const char* script :
       {"ls $M && $K add a.edd host/A.BIN && $K get a.edd A.BIN - | cmp - $M/A.BIN",
        "cp host/B.BIN $M/ && $K get a.edd B.BIN - | cmp - $M/B.BIN && $K get a.edd A.BIN - | cmp - $M/A.BIN",
        "$K rm a.edd A.BIN && test ! -e $M/A.BIN && ls $M | grep -qx B.BIN"}) {
    const Shell_result r = Sh(script);
    EXPECT_EQ(r.status, 0) << script << ": " << r.output;
  }
}

TEST_F(Mount, EightWritersThroughTheMountAndKdtoolBesideLoseNothing) {
  Kdtool("new a.edd");
  std::string writers;
  for (int w = 1; w <= 9; ++w) {
    for (int i = 1; i <= 5; ++i)
      Write_file(dir.Path("host/W" + std::to_string(w) + "F" + std::to_string(i)), Pattern(128 * (w + i), w * 10 + i));
    // Writers 1 to 8 copy into the mount; the ninth adds with kdtool beside them.
    const std::string each = w < 9 ? "cp host/W" + std::to_string(w) + "F$i $M/"
                                   : "$K add a.edd host/W9F$i";
    writers += "(for i in 1 2 3 4 5; do " + each + " || exit 1; done) & pids=\"$pids $!\"\n";
  }
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  const Shell_result r = Sh(writers + "for p in $pids; do wait $p || exit 1; done");
  ASSERT_EQ(r.status, 0) << r.output;
  Unmount();
  for (int w = 1; w <= 9; ++w)
    for (int i = 1; i <= 5; ++i) {
      const std::string name = "W" + std::to_string(w) + "F" + std::to_string(i);
      EXPECT_EQ(Sh("$K get a.edd " + name + " - | cmp - host/" + name).status, 0) << name;
    }
  EXPECT_EQ(Sh("$K check a.edd").status, 0);
}

TEST_F(Mount, AKilledMountLosesOnlyTheUnclosedFile) {
  Kdtool("new a.edd");
  Write_file(dir.Path("host/A.BIN"), Pattern(3000));
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  ASSERT_EQ(Sh("cp host/A.BIN $M/").status, 0);
  const auto before = Read_file(dir.Path("a.edd"));
  // A file open and written when the mount is killed.
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(dir.Path("mnt/OPEN.BIN").c_str(), O_WRONLY | O_CREAT, 0644);
    const auto bytes = Pattern(5000);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != 5000) _exit(1);
    Write_file(dir.Path("written"), {});
    pause();
    _exit(0);
  }
  ASSERT_TRUE(Within(30, [&] { return fs::exists(dir.Path("written")); }));
  kill(mount_pid, SIGKILL);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  Unmount();
  EXPECT_TRUE(Read_file(dir.Path("a.edd")) == before);
  // Killed while files go in one after another: the image is whole, each file in it whole.
  for (int i = 0; i < 30; ++i) Write_file(dir.Path("host/F" + std::to_string(i)), Pattern(128 * (i + 1), i));
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  const Shell_result stream = Sh("(while :; do for i in $(seq 0 29); do cp host/F$i $M/ || exit 0; done; done) &"
                                 " sleep 0.5; kill -9 " + std::to_string(mount_pid) + "; wait; $K ls a.edd | wc -l");
  EXPECT_GT(std::stoi(stream.output.substr(stream.output.rfind('\n', stream.output.size() - 2) + 1)), 10) << stream.output;
  Unmount();
  EXPECT_EQ(Sh("$K check a.edd").status, 0);
  const Shell_result listed = Sh("$K ls a.edd | sed -n 's/^0 \\(F[0-9]*\\) .*/\\1/p'");
  std::istringstream names(listed.output);
  for (std::string name; std::getline(names, name);)
    EXPECT_EQ(Sh("$K get a.edd " + name + " - | cmp - host/" + name).status, 0) << name;
}

TEST_F(Mount, InTheBackgroundOnceReadyReadOnlyAndCtrlCUnmounts) {
  Kdtool("new a.edd");
  Write_file(dir.Path("host/A.TXT"), Bytes("a\n"));
  Kdtool("add a.edd host/A.TXT");
  const auto before = Read_file(dir.Path("a.edd"));
  // Without -f, kdtool returns once the folder is mounted.
  Shell_result r = Sh("$K mount \"$PWD/a.edd\" \"$PWD/mnt\" --read-only && ls $M");
  mount_pid = Background_mount();
  EXPECT_NE(mount_pid, 0);
  EXPECT_EQ(r.output, "A.TXT\n");
  r = Sh("touch $M/B.TXT; rm $M/A.TXT; ls -l $M/A.TXT");
  EXPECT_NE(r.output.find("touch: cannot touch 'mnt/B.TXT': Read-only file system"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("-r--r--r--"), std::string::npos) << r.output;
  Unmount();
  EXPECT_TRUE(Read_file(dir.Path("a.edd")) == before);
  // With -f, Ctrl+C unmounts and ends the mount.
  ASSERT_NO_FATAL_FAILURE(Start("a.edd"));
  kill(mount_pid, SIGINT);
  EXPECT_TRUE(Within(10, [&] { return Ended(); }));
  EXPECT_TRUE(WIFEXITED(mount_status) && WEXITSTATUS(mount_status) == 0) << mount_status;
  EXPECT_FALSE(Mounted());
  mount_pid = 0;
}

}  // namespace
