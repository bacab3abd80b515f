#include "cli/kdtool.h"
#include "kd/file_ops.h"
#include "kd/image_file.h"

namespace kdtool {

int Cmd_rm(const Args& args) {
  const kd::Image_lock lock(args.operands[0]);
  auto kd = Load_image(args.operands[0]);
  for (size_t i = 1; i < args.operands.size(); ++i) {
    const std::string& name = args.operands[i];
    kd::Delete_file(*kd, Find_listed(*kd, Parse_name(name, false), name));
  }
  Save_image(*kd, args.operands[0]);
  return 0;
}

}  // namespace kdtool
