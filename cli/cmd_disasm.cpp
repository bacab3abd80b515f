// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/copy_out.h"
#include "kd/disasm_8080.h"

namespace kdtool {

int Cmd_disasm(const Args& args) {
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Shared, args);
  const Disk_image image = Load_disk(args.operands[0], args);
  const std::string& name = args.operands[1];
  const int origin = args.org.empty() ? kd::Com_origin : Number_argument(args.org, "--org", 0xFFFF, Base::Hex);
  const std::vector<int> slots = Find_files(*image.kd, name, args.names);
  if (slots.size() != 1) throw Failure(name + " names " + Count_text(slots.size(), "file") + ": disasm takes one");
  const std::vector<uint8_t> records = kd::File_bytes_of(*image.kd, slots[0]);
  const std::string listing = Utf8(kd::Disassemble_8080(records, static_cast<uint16_t>(origin), args.names));
  std::fputs(listing.c_str(), args.out);
  return 0;
}

}  // namespace kdtool
