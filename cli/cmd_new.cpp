// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include "cli/kdtool.h"
#include "kd/directory.h"
#include "kd/image_file.h"

namespace kdtool {

void Replace_disk(const std::string& path, const kd::KD_state& disk, const Args& args) {
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args);
  kd::File_bytes file = Load_file(path);
  Require_quasi_disks(path, file);
  const int k = Chosen_disk(path, kd::Disk_count(file), args);
  if (kd::Is_formatted(kd::Disk(file, k)) && !args.Has("--force")) {
    const auto old = Scan_disk(kd::Disk(file, k));
    int files = 0;
    for (int l = 0; l < old->layout->dir_entries; ++l) files += kd::Slot_is_listed(*old, l);
    if (files > 0)
      throw Failure("disk " + std::to_string(k) + " of " + path + " holds " +
                    Count_text(files, "file") + " (--force replaces the disk)");
  }
  std::copy(disk.KD_image.begin(), disk.KD_image.end(), kd::Disk(file, k).begin());
  kd::Save_image_file(path, file);
}

int Cmd_new(const Args& args) {
  const std::string& path = args.operands[0];
  if (args.disk != 0 && args.disks != 0) throw Usage_error("--disk and --disks do not go together");
  const auto blank = Blank_disk(args);
  if (args.disk != 0) {
    Replace_disk(path, *blank, args);
    return 0;
  }
  struct stat st;
  if (!args.Has("--force") && lstat(path.c_str(), &st) == 0) throw Host_file_exists(path);
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args);
  kd::File_bytes file;
  for (int k = 0; k < std::max(args.disks, 1); ++k)
    file.insert(file.end(), blank->KD_image.begin(), blank->KD_image.end());
  kd::Save_image_file(path, file);
  return 0;
}

int Cmd_split(const Args& args) {
  const std::string& path = args.operands[0];
  const std::string& folder = args.operands[1];
  const auto lock = Lock_image(path, kd::Lock_mode::Shared, args);
  const kd::File_bytes file = Load_file(path);
  Require_quasi_disks(path, file);
  std::vector<std::string> parts;
  for (int k = 1; k <= kd::Disk_count(file); ++k) {
    parts.push_back(folder + "/disk" + std::to_string(k) + ".edd");
    struct stat st;
    if (!args.Has("--force") && lstat(parts.back().c_str(), &st) == 0)
      throw Host_file_exists(parts.back());
  }
  Make_folder(folder);
  for (int k = 1; k <= kd::Disk_count(file); ++k) kd::Save_image_file(parts[k - 1], kd::Disk(file, k));
  return 0;
}

int Cmd_join(const Args& args) {
  const std::string& path = args.operands[0];
  if (args.operands.size() - 1 > kd::Max_disks)
    throw Usage_error("a file holds at most " + std::to_string(kd::Max_disks) + " disks");
  struct stat st;
  if (!args.Has("--force") && lstat(path.c_str(), &st) == 0) throw Host_file_exists(path);
  kd::File_bytes file;
  for (size_t i = 1; i < args.operands.size(); ++i) {
    const kd::File_bytes part = Load_file(args.operands[i]);
    if (kd::Disk_count(part) != 1 || kd::Disk(part, 1).size() != kd::Image_size)
      throw Failure("not a single quasi-disk image (size " + std::to_string(part.size()) +
                    "): " + args.operands[i]);
    file.insert(file.end(), part.begin(), part.end());
  }
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args);
  kd::Save_image_file(path, file);
  return 0;
}

}  // namespace kdtool
