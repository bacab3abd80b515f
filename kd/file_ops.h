// Whole-file commands on the image: the closing refresh, rename and delete.
#pragma once

#include "kd/kd_state.h"

namespace kd {

// What every command that changed the directory ends with: rescan, mark the image
// changed, recompute the checksum table.
void Refresh_after_change(KD_state& kd);

// Gives every extent of the slot's file the key in Cur_entry bytes 0..11, then refreshes.
// Returns false, changing nothing, when an entry already carries that key.
bool Rename_file(KD_state& kd, int slot);

// Deletes every extent of the slot's file, then refreshes.
void Delete_file(KD_state& kd, int slot);

}  // namespace kd
