// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "kd/image_file.h"

namespace kdtool {

// Operands, host files and stored names are checked before the image is locked, so a mistaken
// command ends without holding the lock. Operand 0 is the image, hence the size of 2 that --as
// requires: the image and one file.
int Cmd_add(const Args& args) {
  if (!args.as_name.empty() && args.operands.size() != 2)
    throw Usage_error("--as names one file only");
  for (size_t i = 1; i < args.operands.size(); ++i)
    if (args.operands[i] == "-" && args.as_name.empty())
      throw Usage_error("standard input (-) needs --as NAME");
  const std::vector<std::string> hosts(args.operands.begin() + 1, args.operands.end());
  std::vector<kd::Slot> keys;
  for (const std::string& host : hosts) {
    if (host != "-") Require_host_file(host);
    keys.push_back(args.as_name.empty() ? Stored_name(host, 0) : Parse_name(args.as_name, true));
  }
  Check_distinct_names(hosts, keys);
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Exclusive, args);
  Disk_image image = Load_disk(args.operands[0], args);
  // Taken before the adds, so it describes the image as it was loaded.
  const std::string damage = Checksum_damage(image);
  kd::KD_state* kd = image.kd.get();
  // The adds work on the loaded disk. If one throws, Save_disk is not reached, so the files added
  // before it are not saved either.
  for (size_t i = 0; i < hosts.size(); ++i) Add_host(*kd, hosts[i], keys[i], args);
  Save_disk(image, damage, args);
  if (args.as_name.empty()) Say_stored_names(hosts, keys, args);
  return 0;
}

}  // namespace kdtool
