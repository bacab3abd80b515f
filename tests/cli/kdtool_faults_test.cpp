// SPDX-License-Identifier: GPL-3.0-or-later
// Every host file operation of every kdtool command made to fail in turn, in process.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "cli/kdtool.h"
#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/rename_delete.h"
#include "support/host_faults.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"

namespace {

using kd::test::Pattern;
using kd::test::Read_file;

// Every file of the folder and its subfolders (what pack reads, what unpack and split
// write), by its path in the folder, with its bytes; a symbolic link by where it leads.
// Windows' lock files (.NAME.kdlock), which stay by design, aside.
std::map<std::string, std::vector<uint8_t>> Snapshot(const kd::test::Temp_dir& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Root())) {
    const std::string name = kd::Path_text(std::filesystem::relative(entry.path(), dir.Root()));
    if (name.ends_with(".kdlock")) continue;
    if (entry.is_symlink()) {
      const std::string to = std::filesystem::read_symlink(entry.path()).string();
      files[name] = {to.begin(), to.end()};
    } else if (!entry.is_directory()) {
      files[name] = Read_file(kd::Path_text(entry.path()));
    }
  }
  return files;
}

// Puts the folder back as the snapshot had it: files a command made go, the others get
// their bytes again.
void Restore(const kd::test::Temp_dir& dir, const std::map<std::string, std::vector<uint8_t>>& before) {
  // The snapshot is complete before the first removal, so deleting files does not disturb a walk
  // through the folder. Folders a command made stay.
  for (const auto& [name, bytes] : Snapshot(dir))
    if (!before.count(name)) std::filesystem::remove(dir.Path(name));
  for (const auto& [name, bytes] : before) kd::test::Write_file(dir.Path(name), bytes);
}

TEST(Kdtool_faults, EveryHostOperationFailingLeavesEveryFileAsItWas) {
  kd::test::Temp_dir dir;
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "F", "BIN", Pattern(20000));
  kd::test::Write_file(dir.Path("a.edd"), {kd->KD_image.begin(), kd->KD_image.end()});
  kd->KD_image[kd::Checksum_table] ^= 1;
  kd::test::Write_file(dir.Path("damaged.edd"), {kd->KD_image.begin(), kd->KD_image.end()});
  // Three disks: files, never formatted, a wrong checksum table.
  std::vector<uint8_t> disks(kd->KD_image.begin(), kd->KD_image.end());
  disks[kd::Checksum_table] ^= 1;
  disks.resize(2 * kd::Image_size, 0);
  disks.insert(disks.end(), kd->KD_image.begin(), kd->KD_image.end());
  kd::test::Write_file(dir.Path("r.bin"), disks);
  auto floppy = kd::test::Blank_state(kd::Floppy_80);
  kd::test::Add_bytes(*floppy, "F", "BIN", Pattern(20000));
  kd::test::Write_file(dir.Path("f.fdd"), {floppy->KD_image.begin(), floppy->KD_image.end()});
  // A deleted file to bring back, an entry to repair, a file of no image's size to salvage.
  auto doctor = kd::test::Blank_state();
  kd::test::Add_bytes(*doctor, "F", "BIN", Pattern(20000));
  kd::test::Add_bytes(*doctor, "G", "BIN", Pattern(3000, 6));
  kd::Delete_file(*doctor, 1);
  kd::test::Put_entry(*doctor, 10, 0x41, "JUNK", "", 0, 0);
  kd::Refresh_after_change(*doctor);
  kd::test::Write_file(dir.Path("doctor.edd"), {doctor->KD_image.begin(), doctor->KD_image.end()});
  kd::test::Write_file(dir.Path("odd.bin"), Pattern(200000, 7));
  kd::test::Write_file(dir.Path("old.edd"), {1, 2, 3});
  // A torn image beside the backup of its old content, as a killed in-place write leaves them.
  kd::test::Write_file(dir.Path("torn.edd"), Pattern(kd::Image_size, 5));
  kd::test::Write_file(dir.Path(".torn.edd.kdbackup-Xy12Z9"), Read_file(dir.Path("a.edd")));
  kd::test::Write_file(dir.Path("dest.bin"), {4, 5, 6});
  kd::test::Write_file(dir.Path("host.bin"), Pattern(30000, 2));
  std::filesystem::create_directories(dir.Path("tree/u2"));
  kd::test::Write_file(dir.Path("tree/G.BIN"), Pattern(3000, 3));
  kd::test::Write_file(dir.Path("tree/u2/H.BIN"), Pattern(200, 4));
  std::filesystem::create_directories(dir.Path("parts"));  // split replaces them all or none
  for (const char* part : {"parts/disk1.edd", "parts/disk2.edd", "parts/disk3.edd"})
    kd::test::Write_file(dir.Path(part), Pattern(10, part[10]));
  const auto before = Snapshot(dir);
  const std::string a = dir.Path("a.edd");
  const std::vector<std::vector<std::string>> commands = {
      {"new", dir.Path("old.edd"), "--force"},
      {"ls", a},
      {"ls", a, "--json"},
      {"add", a, dir.Path("host.bin")},
      {"add", a, dir.Path("host.bin"), "--as", "X.Y"},
      {"add", a, dir.Path("host.bin"), dir.Path("dest.bin")},
      {"get", a, "F.BIN", dir.Path("dest.bin")},
      {"rm", a, "F.BIN"},
      {"ren", a, "F.BIN", "G.BIN"},
      {"check", dir.Path("damaged.edd"), "--repair"},
      {"pack", dir.Path("old.edd"), dir.Path("tree"), "--force"},
      {"unpack", a, dir.Path("out"), "--force"},
      {"add", dir.Path("r.bin"), dir.Path("host.bin"), "--disk", "1"},
      {"new", dir.Path("r.bin"), "--disk", "2"},
      {"check", dir.Path("r.bin"), "--repair", "--disk", "3"},
      {"split", dir.Path("r.bin"), dir.Path("parts"), "--force"},
      {"join", dir.Path("old.edd"), a, dir.Path("damaged.edd"), "--force"},
      {"cp", a, "F.BIN", dir.Path("r.bin"), "--to-disk", "1", "--replace"},
      {"add", dir.Path("f.fdd"), dir.Path("host.bin")},
      {"cp", a, "F.BIN", dir.Path("f.fdd"), "--replace"},
      {"new", dir.Path("old.edd"), "--floppy", "82", "--system", dir.Path("f.fdd"), "--force"},
#ifndef _WIN32  // Windows writes nothing in place: no backups to put back
      {"restore", dir.Path("torn.edd")},
#endif
      {"undelete", dir.Path("doctor.edd"), "G.BIN"},
      {"check", dir.Path("doctor.edd"), "--repair-dir"},
      {"salvage", dir.Path("odd.bin"), dir.Path("salvaged.edd")},
      {"salvage", dir.Path("odd.bin"), dir.Path("dest.bin"), "--force"},
  };
  int faults = 0;
  for (const auto& command : commands) {
    kd::test::In_process_result r;
    std::map<std::string, std::vector<uint8_t>> after;
    const auto run = [&](kd::Host_op op, int skip) {
      SCOPED_TRACE(command[0] + " op " + std::to_string(static_cast<int>(op)) + " skip " + std::to_string(skip));
      r = kd::test::Run_kdtool(command);
      after = Snapshot(dir);
      Restore(dir, before);
    };
    const auto check = [&](bool reached) {
      SCOPED_TRACE(command[0]);
      if (!reached) {  // the command calls op fewer times: it succeeds
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto& [name, bytes] : before)  // but the backup that restore put back
          EXPECT_TRUE(after.count(name) || (command[0] == "restore" && name.find(".kdbackup-") != std::string::npos)) << name;
        return;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(kd::Path_text(dir.Root())), std::string::npos) << r.err;
      EXPECT_EQ(after, before);
    };
    faults += kd::test::Sweep_host_faults(kd::test::All_host_ops, 4, {{}, run, check});
  }
  std::printf("kdtool: %d injected faults\n", faults);
  EXPECT_GT(faults, 60);
}

}  // namespace
