// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "kd/directory.h"
#include "kd/image_file.h"
#include "kd/rename_delete.h"

namespace kdtool {

// Collects the keys of all matches first, then deletes in memory and saves once; a name without a
// match throws before the first deletion.
int Cmd_rm(const Args& args) {
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Exclusive, args);
  Disk_image image = Load_disk(args.operands[0], args);
  const std::string damage = Checksum_damage(image);
  kd::KD_state* kd = image.kd.get();
  // Every name must match before anything goes: all or nothing.
  std::vector<kd::Slot> keys;
  for (size_t i = 1; i < args.operands.size(); ++i)
    for (int slot : Find_files(*kd, args.operands[i])) keys.push_back(kd->File_tab[slot]);
  // Each slot is looked up afresh by its key, and a file that two arguments named is skipped the
  // second time.
  for (const kd::Slot& key : keys)
    if (const int slot = kd::Listed_slot(*kd, key); slot >= 0) kd::Delete_file(*kd, slot);
  Save_disk(image, damage, args);
  return 0;
}

}  // namespace kdtool
