// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "kd/image_file.h"

namespace kdtool {

int Cmd_add(const Args& args) {
  const size_t hosts = args.operands.size() - 1;
  if (!args.as_name.empty() && hosts != 1) throw Usage_error("--as names one file only");
  for (size_t i = 1; i <= hosts; ++i)
    if (args.operands[i] == "-" && args.as_name.empty())
      throw Usage_error("standard input (-) needs --as NAME");
  std::optional<kd::Slot> key;
  if (!args.as_name.empty()) key = Parse_name(args.as_name, true);
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Exclusive, args);
  auto kd = Load_image(args.operands[0]);
  const std::string damage = Checksum_damage(*kd, args.operands[0]);
  for (size_t i = 1; i <= hosts; ++i) Add_host(*kd, args.operands[i], key, 0, args);
  Save_image(*kd, args.operands[0], damage, args);
  return 0;
}

}  // namespace kdtool
