// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <cerrno>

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
  Warn(args, kd::Save_image_file(path, file));
}

int Cmd_new(const Args& args) {
  const std::string& path = args.operands[0];
  if (args.disk != 0 && args.disks != 0) throw Usage_error("--disk and --disks do not go together");
  const auto blank = Blank_disk(args);
  if (args.disk != 0) {
    Replace_disk(path, *blank, args);
    return 0;
  }
  kd::File_bytes file;
  for (int k = 0; k < std::max(args.disks, 1); ++k)
    file.insert(file.end(), blank->KD_image.begin(), blank->KD_image.end());
  Create_image_file(path, file, args);
  return 0;
}

int Cmd_split(const Args& args) {
  const std::string& path = args.operands[0];
  const std::string& folder = args.operands[1];
  const auto lock = Lock_image(path, kd::Lock_mode::Shared, args);
  const kd::File_bytes file = Load_file(path);
  Require_quasi_disks(path, file);
  // The program chose the parts' names: as unpack, never through a link planted there.
  const bool force = args.Has("--force");
  std::vector<std::string> parts;
  for (int k = 1; k <= kd::Disk_count(file); ++k) {
    parts.push_back(folder + "/disk" + std::to_string(k) + ".edd");
    struct stat st;
    if (lstat(parts.back().c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) throw kd::Host_error(kd::Host_op::Link, parts.back(), "");
    if (S_ISDIR(st.st_mode)) throw Failure("a folder is in the way: " + parts.back());
    if (!force) throw Host_file_exists(parts.back());
  }
  Make_folder(folder);
  // Every part is written out before any is put in place: all new, or all as they were.
  std::vector<std::unique_ptr<kd::Host_writer>> writers;
  std::vector<kd::Host_writer*> all;
  for (int k = 1; k <= kd::Disk_count(file); ++k) {
    try {
      writers.push_back(std::make_unique<kd::Host_writer>(parts[k - 1], kd::Links::Refuse,
                                                         force ? kd::Target::Any : kd::Target::New));
    } catch (const kd::Host_error& e) {
      if (e.op == kd::Host_op::Exists) throw Host_file_exists(parts[k - 1]);
      throw;
    }
    writers.back()->Write(kd::Disk(file, k).data(), kd::Disk(file, k).size());
    all.push_back(writers.back().get());
  }
  try {
    kd::Commit_all(all);
  } catch (const kd::Host_error& e) {
    if (e.op == kd::Host_op::Exists) throw Host_file_exists(e.path);
    throw;
  }
  return 0;
}

int Cmd_join(const Args& args) {
  const std::string& path = args.operands[0];
  if (args.operands.size() - 1 > kd::Max_disks)
    throw Usage_error("a file holds at most " + std::to_string(kd::Max_disks) + " disks");
  kd::File_bytes file;
  for (size_t i = 1; i < args.operands.size(); ++i) {
    const auto lock = Lock_image(args.operands[i], kd::Lock_mode::Shared, args);
    const kd::File_bytes part = Load_file(args.operands[i]);
    if (kd::Disk_count(part) != 1 || kd::Disk(part, 1).size() != kd::Image_size)
      throw Failure("not a single quasi-disk image (size " + std::to_string(part.size()) +
                    "): " + args.operands[i]);
    file.insert(file.end(), part.begin(), part.end());
  }
  Create_image_file(path, file, args);
  return 0;
}

}  // namespace kdtool
