// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"

namespace kdtool {

int Cmd_new(const Args& args) {
  const std::string& path = args.operands[0];
  if (args.disk != 0 && args.disks != 0) throw Usage_error("--disk and --disks do not go together");
  const auto blank = Blank_disk(args);
  if (args.disk != 0) {
    Replace_disk(path, *blank, args);
    return 0;
  }
  kd::File_bytes file;
  // Without --disks the value is 0 and one disk is made; with --disks 3 the same blank is appended
  // three times.
  for (int k = 0; k < std::max(args.disks, 1); ++k)
    file.insert(file.end(), blank->KD_image.begin(), blank->KD_image.end());
  Create_image_file(path, file, args);
  return 0;
}

}  // namespace kdtool
