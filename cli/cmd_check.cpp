#include <cstdio>
#include <optional>

#include "cli/kdtool.h"
#include "kd/checksum.h"
#include "kd/image_file.h"

namespace kdtool {

int Cmd_check(const Args& args) {
  const std::string& path = args.operands[0];
  std::optional<kd::Image_lock> lock;  // only a repair writes
  if (args.Has("--repair")) lock.emplace(path);
  auto kd = Load_image(path);
  const int32_t wrong = kd::KS_kd(*kd);
  if (wrong == 0) {
    std::fprintf(args.out, "checksums: ok\n");
    return 0;
  }
  std::fprintf(args.out, "checksums: %d sectors wrong\n", wrong);
  if (!lock) return 1;
  kd::Save_image_file(path, kd->KD_image);
  return 0;
}

}  // namespace kdtool
