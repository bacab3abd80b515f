// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "cli/kdtool_images.h"

namespace kdtool {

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
