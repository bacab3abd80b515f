// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_names.h"
#include "kd/rename_delete.h"

namespace kdtool {

int Cmd_ren(const Args& args) {
  const std::string& old_name = args.operands[1];
  const std::string& new_name = args.operands[2];
  Change_disk(args.operands[0], args, [&](Disk_image& image) {
    kd::KD_state& kd = *image.kd;
    const std::vector<int> slots = Find_files(kd, old_name, args.names);
    if (slots.size() != 1)
      throw Failure(old_name + " names " + std::to_string(slots.size()) + " files; rename one");
    const int slot = slots[0];
    // Like the rename dialog, a new name without a user number keeps the file's.
    const kd::Slot key = Parse_name(new_name, true, args.names, kd.File_tab[slot][kd::User_byte]);
    if (!kd::Rename_file(kd, slot, key))
      throw Failure("file exists: " + Name_text(key, args.names));
  });
  return 0;
}

}  // namespace kdtool
