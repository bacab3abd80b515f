// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "cli/kdtool.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "kd/host_writer.h"

namespace kdtool {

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
    Check_place_to_write(parts.back(), force);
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

}  // namespace kdtool
