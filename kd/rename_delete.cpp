// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/rename_delete.h"

#include <algorithm>

#include "kd/directory.h"

namespace kd {

bool Rename_file(KD_state& kd, int slot, const Slot& key) {
  std::copy_n(key.begin(), File_key_size, kd.Cur_entry().begin());  // what Poisk_fn seeks
  if (Poisk_fn(kd, Cur_slot) != 0) return false;
  const Slot& old_key = kd.File_tab[slot];  // unchanged until the rescan
  // The loop goes on after a match, since each extent has its own entry. The old key is read from
  // File_tab, not from the image, so rewriting one entry does not change what the next is compared
  // with.
  for (int i = 0; i < kd.layout->dir_entries; ++i) {
    uint8_t* entry = &kd.KD_image[kd.layout->top_down_offset(i)];
    if (Same_file_key(entry, old_key.data()))
      std::copy_n(key.begin(), File_key_size, entry);
  }
  Refresh_after_change(kd);
  return true;
}

void Delete_file(KD_state& kd, int slot) {
  Del_file_kd(kd, slot);
  Refresh_after_change(kd);
}

}  // namespace kd
