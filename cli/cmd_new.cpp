// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include "cli/kdtool.h"
#include "kd/image_file.h"

namespace kdtool {

int Cmd_new(const Args& args) {
  const std::string& path = args.operands[0];
  struct stat st;
  if (!args.Has("--force") && lstat(path.c_str(), &st) == 0) throw Host_file_exists(path);
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args);
  kd::KD_state kd;
  kd::Clear_KD(kd);
  kd::Save_image_file(path, kd.KD_image);
  return 0;
}

}  // namespace kdtool
