#include <cstdio>

#include "cli/kdtool.h"
#include "kd/checksum.h"
#include "kd/host_file.h"

namespace kdtool {

int Cmd_check(const Args& args) {
  auto kd = Load_image(args.operands[0]);
  const int32_t wrong = kd::KS_kd(*kd);
  if (wrong == 0) {
    std::fprintf(args.out, "checksums: ok\n");
    return 0;
  }
  std::fprintf(args.out, "checksums: %d sectors wrong\n", wrong);
  if (!args.Has("--repair")) return 1;
  kd::Write_host_file(args.operands[0], kd->KD_image.data(), kd->KD_image.size());
  return 0;
}

}  // namespace kdtool
