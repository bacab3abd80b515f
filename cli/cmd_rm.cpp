// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_names.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"

namespace kdtool {

int Cmd_rm(const Args& args) {
  Change_disk(args.operands[0], args, [&](Disk_image& image) {
    kd::KD_state& kd = *image.kd;
    // Every name must match before anything goes: all or nothing.
    std::vector<kd::Slot> keys;
    for (size_t i = 1; i < args.operands.size(); ++i)
      for (int slot : Find_files(kd, args.operands[i], args.names))
        keys.push_back(kd.File_tab[slot]);
    for (const kd::Slot& key : keys)
      if (const int slot = kd::Listed_slot(kd, key); slot >= 0) kd::Delete_file(kd, slot);
  });
  return 0;
}

}  // namespace kdtool
