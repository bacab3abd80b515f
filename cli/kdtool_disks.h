// SPDX-License-Identifier: GPL-3.0-or-later
// The disks of an image file as kdtool's commands take them: the one a command acts on, the
// loop over them of ls, map and check, one loaded, changed and saved, one replaced, a blank one.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/kdtool.h"
#include "kd/image_file.h"
#include "kd/kd_state.h"

namespace kdtool {

// A disk, scanned into a new state.
std::unique_ptr<kd::KD_state> Scan_disk(std::span<const uint8_t> disk);

// A blank disk for new and pack: a quasi-disk, or with --floppy 80|82 a floppy of 0xE5 bytes
// whose system area --system copies from an existing floppy.
std::unique_ptr<kd::KD_state> Blank_disk(const Args& args);

// The disk a command acts on in a file of disks: --disk K, or the only one; a Usage_error
// for a K the file does not hold and for a file of several disks without --disk.
int Chosen_disk(const std::string& path, int disks, const Args& args);

// The first and last disk that ls, map and check go through: every disk of a file of several
// without --disk, else the one Chosen_disk gives.
std::pair<int, int> Disks_to_go_through(const std::string& path, int disks, const Args& args);

// What report makes of each disk that ls, map and check show (Disks_to_go_through), the file
// read under the command's shared lock: each formatted disk scanned and handed over with the
// JSON fields that go first ("\"disk\":K," in a file of several, else none); a disk never
// formatted says so. In a file of several, text goes under "disk K:" and JSON into one
// {"disks":[...]}; JSON ends with a line break.
// With a change (check --repair), the lock is exclusive: change gets each disk after its
// report and says whether it changed it; when one did, the file is saved with every disk as
// the change left it.
using Disk_report = std::function<std::string(kd::KD_state& kd, const std::string& front)>;
using Disk_change = std::function<bool(kd::KD_state& kd)>;
struct Disks_text {
  std::string text;
  bool all_formatted = true;  // no disk gone through was never formatted
};
Disks_text Each_disk(const std::string& path, const Args& args, bool json,
                     const Disk_report& report, const Disk_change& change = {});

// "disk K of FILE is not formatted; kdtool new FILE --disk K formats it", or for a floppy
// of zero bytes how to make a blank one.
Failure Not_formatted(const std::string& path, const kd::File_bytes& file, int disk);

// An image file loaded whole, and the disk of it that a command acts on.
struct Disk_image {
  std::string path;
  kd::File_bytes file;
  int disk = 1;
  std::unique_ptr<kd::KD_state> kd;  // the disk, scanned
  // For messages: the path, with " disk K" in a file of several disks.
  std::string Name() const;
};

// Loads the file at path and scans the disk that Chosen_disk gives; a Failure when that
// disk is not formatted.
Disk_image Load_disk(const std::string& path, const Args& args);

// " (the directory, files 0:A.COM, 1:B.TXT)": where the sectors are (the directory's blocks,
// the files with a data block that holds one), or "".
std::string Files_of_sectors(const kd::KD_state& kd, const std::vector<int>& sectors,
                             kd::Code_page page);

// Changes the disk that Chosen_disk gives of the image at path, all or nothing: takes the
// image's exclusive lock, loads the disk (Load_disk), notes the checksum damage it was read
// with, lets change change it, recomputes its checksum table and replaces the file with it,
// saying the damage first when there was some (it would no longer show). With Table::Keep
// the table is written as the change left it (poke --keep-checksums).
enum class Table { Recompute, Keep };
void Change_disk(const std::string& path, const Args& args,
                 const std::function<void(Disk_image& image)>& change,
                 Table table = Table::Recompute);

// Writes disk as disk --disk K of the existing file at path, under its lock; refuses a disk
// that holds files unless --force.
void Replace_disk(const std::string& path, const kd::KD_state& disk, const Args& args);

}  // namespace kdtool
