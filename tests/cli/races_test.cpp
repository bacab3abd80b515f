// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool when another program works on the same files meanwhile, and after a write was cut
// short: creating commands decide at the last moment, split is all or nothing and never
// writes through a planted link, join reads under the readers' lock, and a backup that an
// interrupted write left is told of and put back.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>

#include <cstdio>
#include <filesystem>

#include "kd/host_writer.h"
#include "kd/image_file.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"

namespace {

using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Run_kdtool;
using kd::test::Temp_files_in;
using kd::test::Write_file;

const std::vector<uint8_t> Planted = {'m', 'i', 'n', 'e'};
std::string planted_at;

// Another program makes the file at planted_at just before kdtool would put its own there.
void Plant_before_rename(kd::Write_step step, const std::string&) {
  if (step == kd::Write_step::Rename && !std::filesystem::exists(planted_at)) Write_file(planted_at, Planted);
}

class Races : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto blank = kd::test::Blank_state();
    Write_file(dir.Path("one.edd"), {blank->KD_image.begin(), blank->KD_image.end()});
    std::filesystem::create_directories(dir.Path("tree"));
    Write_file(dir.Path("tree/A.BIN"), Pattern(300));
  }
  void TearDown() override { kd::Set_write_hook(nullptr); }
  kd::test::Temp_dir dir;
};

TEST_F(Races, ACreatingCommandFailsWhenTheFileAppearedAfterItsStart) {
  for (const std::string command : {"new", "pack", "join"}) {
    SCOPED_TRACE(command);
    planted_at = dir.Path("x.edd");
    std::filesystem::remove(planted_at);
    std::vector<std::string> args = {command, planted_at};
    if (command == "pack") args.push_back(dir.Path("tree"));
    if (command == "join") args.insert(args.end(), {dir.Path("one.edd"), dir.Path("one.edd")});
    kd::Set_write_hook(Plant_before_rename);
    auto r = Run_kdtool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kdtool: host file exists: " + planted_at + " (--force replaces it)\n");
    EXPECT_EQ(Read_file(planted_at), Planted);
    EXPECT_FALSE(Temp_files_in(dir.Root()));
    // With --force the file that appeared is replaced, under its own lock.
    std::filesystem::remove(planted_at);
    args.push_back("--force");
    r = Run_kdtool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read_file(planted_at).size(), command == "join" ? 2u * kd::Image_size : kd::Image_size);
    EXPECT_FALSE(Temp_files_in(dir.Root()));
  }
}

TEST_F(Races, SplitNeverWritesThroughAPlantedLink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a right that Windows users seldom have";
#else
  const auto two = kd::test::Blank_state();
  std::vector<uint8_t> file(two->KD_image.begin(), two->KD_image.end());
  file.insert(file.end(), two->KD_image.begin(), two->KD_image.end());
  Write_file(dir.Path("r.bin"), file);
  std::filesystem::create_directories(dir.Path("parts"));
  Write_file(dir.Path("victim"), Planted);
  std::filesystem::create_symlink(dir.Path("victim"), dir.Path("parts/disk2.edd"));
  auto r = Run_kdtool({"split", dir.Path("r.bin"), dir.Path("parts"), "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kdtool: will not write through a symbolic link: " + dir.Path("parts/disk2.edd") + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("parts/disk1.edd")));  // nothing written
  EXPECT_EQ(Read_file(dir.Path("victim")), Planted);
  // A hard link gets a file of its own: the other name keeps what it held.
  std::filesystem::remove(dir.Path("parts/disk2.edd"));
  std::filesystem::create_hard_link(dir.Path("victim"), dir.Path("parts/disk2.edd"));
  r = Run_kdtool({"split", dir.Path("r.bin"), dir.Path("parts"), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read_file(dir.Path("victim")), Planted);
  EXPECT_EQ(Read_file(dir.Path("parts/disk2.edd")).size(), kd::Image_size);
#endif
}

int held_fd = -1;

TEST_F(Races, JoinReadsEachPartUnderTheReadersLock) {
#ifdef _WIN32
  GTEST_SKIP() << "fork, flock and popen are POSIX's";
#else
  const std::string part = dir.Path("one.edd");
  const std::vector<uint8_t> rewritten = Pattern(kd::Image_size, 7);
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  // A writer holds the part's lock and rewrites it in place when told.
  held_fd = open(part.c_str(), O_RDWR);
  ASSERT_EQ(flock(held_fd, LOCK_EX), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    char c;
    if (read(release[0], &c, 1) != 1) _exit(2);
    if (pwrite(held_fd, rewritten.data(), rewritten.size(), 0) != static_cast<ssize_t>(rewritten.size())) _exit(3);
    _exit(0);  // the lock goes with the last descriptor
  }
  close(held_fd);  // the child holds the lock now
  const std::string command = "'" KDTOOL_PATH "' join '" + dir.Path("j.bin") + "' '" + part + "' '" +
                              part + "' 2>&1";
  std::FILE* join = popen(command.c_str(), "r");
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, join), nullptr);  // it says so once it has waited
  EXPECT_EQ(std::string(line), "kdtool: waiting for " + part + ": another program is using it\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("j.bin")));
  ASSERT_EQ(write(release[1], "r", 1), 1);
  EXPECT_EQ(pclose(join), 0);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(status, 0);
  std::vector<uint8_t> twice = rewritten;
  twice.insert(twice.end(), rewritten.begin(), rewritten.end());
  EXPECT_EQ(Read_file(dir.Path("j.bin")), twice);  // read whole, after the writer was done
  close(release[0]);
  close(release[1]);
#endif
}

TEST_F(Races, ABackupOfAnInterruptedWriteIsToldUntilItIsPutBack) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  const std::string image = dir.Path("one.edd");
  const auto old = Read_file(image);
  // As a kill in the middle of an in-place write leaves them: the image torn, the old one beside.
  std::filesystem::create_hard_link(image, dir.Path("link.edd"));
  const std::string backup = dir.Path(".one.edd.kdbackup-Xy12Z9");
  Write_file(backup, old);
  std::vector<uint8_t> torn = old;
  std::fill(torn.begin(), torn.begin() + 1000, 0x5A);
  Write_file(image, torn);
  const std::string note = "kdtool: " + image + ": a write was interrupted; its old content is in " +
                           backup + " (kdtool restore " + image + " puts it back)\n";
  auto r = Run_kdtool({"ls", image});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, note);
  r = Run_kdtool({"check", image});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, note);
  r = Run_kdtool({"restore", image});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Read_file(image), old);
  EXPECT_EQ(Read_file(dir.Path("link.edd")), old);  // put back in place: both names see it
  EXPECT_FALSE(std::filesystem::exists(backup));
  EXPECT_EQ(Run_kdtool({"check", image}).status, 0);
  r = Run_kdtool({"restore", image});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kdtool: no backup of an interrupted write of " + image + "\n");
#endif
}

#ifndef _WIN32
// Rewrites the hard-linked image at path in place in a child process killed just before the
// second piece of the new content: the image torn, its old content in a backup.
void Tear(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    kd::Set_write_hook([](kd::Write_step step, const std::string& at) {
      static int pieces = 0;
      if (step == kd::Write_step::Write && at.empty() && ++pieces == 2) raise(SIGKILL);
    });
    kd::Save_image_file(path, std::vector<uint8_t>(std::filesystem::file_size(path), 0x5A));
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}
#endif

TEST_F(Races, ATornImageIsRefusedChangesAndPutBackThroughAnyOfItsNames) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  const std::string image = dir.Path("one.edd");
  const auto old = Read_file(image);
  std::filesystem::create_directories(dir.Path("far"));
  std::filesystem::create_hard_link(image, dir.Path("far/other.edd"));
  Tear(image);
  const std::vector<std::string> backups = kd::Backups_of(image);
  ASSERT_EQ(backups.size(), 1u);
  // A change now would be undone by the restore that the note advises: it is refused.
  const std::string other = dir.Path("far/other.edd");
  auto r = Run_kdtool({"rm", other, "X.COM"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kdtool: " + other + ": a write was interrupted; its old content is in " + backups[0] +
                       "; nothing is changed while it is there: kdtool restore " + other +
                       " puts it back, kdtool restore " + other + " --discard keeps the image as it is\n");
  EXPECT_EQ(Run_kdtool({"check", other}).status, 1);
  // Put back through the other name, in place, without a backup of the torn content.
  r = Run_kdtool({"restore", other});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read_file(image), old);
  EXPECT_EQ(kd::Backups_of(image), std::vector<std::string>{});
  EXPECT_FALSE(Temp_files_in(dir.Root()));
  EXPECT_EQ(Run_kdtool({"check", image}).status, 0);
#endif
}

TEST_F(Races, RestoreNeverPutsBackAPieceOfTheImage) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  // A kill while a write copied the old content left a piece of it under a backup's name
  // (as an earlier version named its backups): the image itself is whole.
  auto floppy = kd::test::Blank_state(kd::Floppy_80);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const auto blank = Read_file(dir.Path("one.edd"));
  std::vector<uint8_t> eight;
  for (int k = 0; k < 8; ++k) eight.insert(eight.end(), blank.begin(), blank.end());
  for (const Case& c : {Case{"r.bin", eight}, Case{"f.fdd", {floppy->KD_image.begin(), floppy->KD_image.end()}}}) {
    SCOPED_TRACE(c.name);
    const std::string image = dir.Path(c.name);
    Write_file(image, c.bytes);
    const std::string backup = dir.Path(std::string(".") + c.name + ".kdbackup-Ab12Cd");
    Write_file(backup, {c.bytes.begin(), c.bytes.begin() + kd::Image_size});
    auto r = Run_kdtool({"restore", image});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kdtool: " + image + " is whole: " + backup + " holds only its first 262144 bytes, " +
                         "from a write cut short before it began; kdtool restore " + image +
                         " --discard removes the backup\n");
    EXPECT_EQ(Read_file(image), c.bytes);
    EXPECT_TRUE(std::filesystem::exists(backup));
    r = Run_kdtool({"restore", image, "--discard"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read_file(image), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(backup));
  }
#endif
}

TEST_F(Races, RestoreKilledOrOnAFullDiskLeavesOneBackupToTryAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  const std::string image = dir.Path("one.edd");
  const auto old = Read_file(image);
  std::filesystem::create_hard_link(image, dir.Path("link.edd"));
  Tear(image);
  const auto torn = Read_file(image);
  const std::vector<std::string> backups = kd::Backups_of(image);
  ASSERT_EQ(backups.size(), 1u);
  kd::Inject_host_fault(kd::Host_op::Write, ENOSPC);
  auto r = Run_kdtool({"restore", image});
  kd::Clear_host_faults();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kdtool: cannot write " + image + ": No space left on device\n");  // no other file named
  EXPECT_EQ(Read_file(image), torn);
  EXPECT_EQ(kd::Backups_of(image), backups);
  // Killed while it writes: still the one backup, and the next restore puts it back.
  const pid_t child = fork();
  if (child == 0) {
    kd::Set_write_hook([](kd::Write_step step, const std::string& at) {
      if (step == kd::Write_step::Write && at.empty()) raise(SIGKILL);
    });
    Run_kdtool({"restore", image});
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(kd::Backups_of(image), backups);
  r = Run_kdtool({"restore", image});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read_file(dir.Path("link.edd")), old);
  EXPECT_FALSE(Temp_files_in(dir.Root()));
#endif
}

TEST_F(Races, SeveralBackupsAreToldApartAndTheNamedOneIsPutBack) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  const std::string image = dir.Path("one.edd");
  const auto old = Read_file(image);
  const std::string piece = dir.Path(".one.edd.kdbackup-Piece1");
  const std::string whole = dir.Path(".one.edd.kdbackup-Whole1");
  Write_file(piece, {old.begin(), old.begin() + 1000});
  Write_file(whole, old);
  Write_file(image, Pattern(kd::Image_size, 9));
  auto r = Run_kdtool({"restore", image});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kdtool restore " + image + " " + piece + "   (not a whole image: 1000 bytes)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("kdtool restore " + image + " " + whole + "   (a whole image of 262144 bytes)"), std::string::npos) << r.err;
  EXPECT_EQ(Run_kdtool({"restore", image, dir.Path("tree/A.BIN")}).err,
            "kdtool: " + dir.Path("tree/A.BIN") + " is not a backup of " + image + "\n");
  r = Run_kdtool({"restore", image, whole});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read_file(image), old);
  EXPECT_FALSE(std::filesystem::exists(whole));
  EXPECT_TRUE(std::filesystem::exists(piece));
#endif
}

TEST_F(Races, ABackupIsNamedAsTheImageIs) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Root());
  Write_file(".one.edd.kdbackup-Xy12Z9", Read_file("one.edd"));
  const auto r = Run_kdtool({"ls", "one.edd"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(r.err, "kdtool: one.edd: a write was interrupted; its old content is in .one.edd.kdbackup-Xy12Z9 "
                   "(kdtool restore one.edd puts it back)\n");
#endif
}

TEST_F(Races, AChangingCommandNeverReadsAnImageThatWasNotThereToLock) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"add", dir.Path("none.edd"), dir.Path("tree/A.BIN")},
        {"rm", dir.Path("none.edd"), "A.BIN"}, {"ls", dir.Path("none.edd")},
        {"check", dir.Path("none.edd"), "--repair"}}) {
    SCOPED_TRACE(command[0]);
    const auto r = Run_kdtool(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kdtool: no such image file: " + dir.Path("none.edd") + "\n");
  }
  EXPECT_THROW(kd::Image_lock(dir.Path("none.edd")), kd::Image_error);
  EXPECT_NO_THROW(kd::Image_lock(dir.Path("none.edd"), kd::Lock_mode::Exclusive, {}, kd::Absent::Allow));
}

int syncs = 0;

TEST_F(Races, CopiesOutAreLeftToTheCacheUnlessAskedAndImagesNeverAre) {
  kd::Set_write_hook([](kd::Write_step step, const std::string&) {
    syncs += step == kd::Write_step::Sync_file || step == kd::Write_step::Sync_folder;
  });
  ASSERT_EQ(Run_kdtool({"add", dir.Path("one.edd"), dir.Path("tree/A.BIN")}).status, 0);
  struct Case {
    std::vector<std::string> command;
    bool synced;
  };
  const std::string image = dir.Path("one.edd");
  for (const Case& c : {Case{{"add", image, dir.Path("tree/A.BIN"), "--as", "B.BIN"}, true},
                        Case{{"get", image, "A.BIN", dir.Path("a.out")}, false},
                        Case{{"get", image, "A.BIN", dir.Path("a.out"), "--sync"}, true},
                        Case{{"unpack", image, dir.Path("out"), "--force"}, false},
                        Case{{"unpack", image, dir.Path("out"), "--force", "--sync"}, true}}) {
    SCOPED_TRACE(c.command[0] + " " + c.command.back());
    syncs = 0;
    EXPECT_EQ(Run_kdtool(c.command).status, 0);
    EXPECT_EQ(syncs > 0, c.synced);
  }
  EXPECT_EQ(Read_file(dir.Path("out/A.BIN")).size(), 384u);  // whole records
}

int failing_sync = 0;  // the folder sync that fails, counted from 1

void Fail_sync(kd::Write_step step, const std::string& at) {
  if (step == kd::Write_step::Sync_folder && --failing_sync == 0) throw kd::Host_error(kd::Host_op::Write, at, EIO);
}

TEST_F(Races, AFolderThatCannotBeSyncedAfterARename) {
  const auto blank = Read_file(dir.Path("one.edd"));
  std::vector<uint8_t> three;
  for (int k = 0; k < 3; ++k) three.insert(three.end(), blank.begin(), blank.end());
  Write_file(dir.Path("r.bin"), three);
  std::filesystem::create_directories(dir.Path("parts"));
  const std::vector<uint8_t> old_part = Pattern(10);
  // split: every part placed is put back, the one whose folder failed included.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    for (int p = 1; p <= 3; ++p) Write_file(dir.Path("parts/disk" + std::to_string(p) + ".edd"), old_part);
    failing_sync = k;
    kd::Set_write_hook(Fail_sync);
    const auto r = Run_kdtool({"split", dir.Path("r.bin"), dir.Path("parts"), "--force"});
    kd::Set_write_hook(nullptr);
    EXPECT_EQ(r.status, 1);
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(Read_file(dir.Path("parts/disk" + std::to_string(p) + ".edd")), old_part) << p;
    EXPECT_FALSE(Temp_files_in(dir.Root()));
  }
  // One image: the new one is in place, so the command succeeds and says what may not be on disk.
  failing_sync = 1;
  kd::Set_write_hook(Fail_sync);
  const auto r = Run_kdtool({"add", dir.Path("one.edd"), dir.Path("tree/A.BIN")});
  kd::Set_write_hook(nullptr);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "kdtool: warning: " + dir.Path("one.edd") + " is in place, but its folder " +
                       kd::Path_text(dir.Root()) + " may not be on disk yet: Input/output error\n");
  EXPECT_EQ(Run_kdtool({"get", dir.Path("one.edd"), "A.BIN", dir.Path("a.out")}).status, 0);
  const auto got = Read_file(dir.Path("a.out"));  // whole records of 128 bytes
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 300), Pattern(300));
}

TEST_F(Races, WhatAKilledSplitKeptIsRemovedByTheNextWriter) {
#ifdef _WIN32
  GTEST_SKIP() << "a child killed by a signal is POSIX's";
#else
  const auto blank = Read_file(dir.Path("one.edd"));
  std::vector<uint8_t> two(blank);
  two.insert(two.end(), blank.begin(), blank.end());
  Write_file(dir.Path("r.bin"), two);
  std::filesystem::create_directories(dir.Path("parts"));
  for (const char* part : {"parts/disk1.edd", "parts/disk2.edd"}) Write_file(dir.Path(part), Pattern(10));
  const pid_t child = fork();
  if (child == 0) {
    kd::Set_write_hook([](kd::Write_step step, const std::string&) {
      static int renames = 0;
      if (step == kd::Write_step::Rename && ++renames == 2) raise(SIGKILL);
    });
    Run_kdtool({"split", dir.Path("r.bin"), dir.Path("parts"), "--force"});
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Temp_files_in(dir.Path("parts")));  // the old parts, kept to put back
  const auto r = Run_kdtool({"split", dir.Path("r.bin"), dir.Path("parts"), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Temp_files_in(dir.Root()));
#endif
}

}  // namespace
