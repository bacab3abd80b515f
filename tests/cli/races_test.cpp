// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool when another program works on the same files meanwhile, and after a write was cut
// short: creating commands decide at the last moment, split is all or nothing and never
// writes through a planted link, join reads under the readers' lock, and a backup that an
// interrupted write left is told of and put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "kd/host_file.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"

namespace {

using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Run_kdtool;
using kd::test::Write_file;

const std::vector<uint8_t> Planted = {'m', 'i', 'n', 'e'};
std::string planted_at;

// Another program makes the file at planted_at just before kdtool would put its own there.
void Plant_before_rename(kd::Write_step step, const std::string&) {
  if (step == kd::Write_step::Rename && !std::filesystem::exists(planted_at)) Write_file(planted_at, Planted);
}

bool Temp_files_in(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(".kd") != std::string::npos) return true;
  return false;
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
}

int held_fd = -1;

TEST_F(Races, JoinReadsEachPartUnderTheReadersLock) {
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
}

TEST_F(Races, ABackupOfAnInterruptedWriteIsToldUntilItIsPutBack) {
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
  EXPECT_EQ(r.err, "kdtool: no backup of an interrupted write beside " + image + "\n");
}

}  // namespace
