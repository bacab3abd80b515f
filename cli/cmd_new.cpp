#include <sys/stat.h>

#include "cli/kdtool.h"
#include "kd/host_file.h"

namespace kdtool {

int Cmd_new(const Args& args) {
  const std::string& path = args.operands[0];
  struct stat st;
  if (!args.Has("--force") && lstat(path.c_str(), &st) == 0)
    throw Failure("file exists: " + path + " (use --force to replace it)");
  kd::KD_state kd;
  kd::Clear_KD(kd);
  kd::Write_host_file(path, kd.KD_image.data(), kd.KD_image.size());
  return 0;
}

}  // namespace kdtool
