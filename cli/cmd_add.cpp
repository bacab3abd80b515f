// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_names.h"

namespace kdtool {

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
    keys.push_back(args.as_name.empty() ? Stored_name(host, 0, args.names)
                                        : Parse_name(args.as_name, true, args.names));
  }
  Check_distinct_names(hosts, keys, args.names);
  Change_disk(args.operands[0], args, [&](Disk_image& image) {
    // --as that names a file of the image byte for byte (as ls shows it) names that file.
    if (!args.as_name.empty()) {
      const kd::Slot typed = Key_as_typed(args.as_name, args.names);
      if (kd::Name_taken(*image.kd, typed)) keys[0] = typed;
    }
    for (size_t i = 0; i < hosts.size(); ++i) Add_host(*image.kd, hosts[i], keys[i], args);
  });
  if (args.as_name.empty()) Say_stored_names(hosts, keys, args);
  return 0;
}

}  // namespace kdtool
