// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming and deleting a file of the image, every extent of it.
// No historical names: Rename_file and Delete_file are ours.
#pragma once

#include "kd/kd_state.h"

namespace kd {

// Gives every extent of the slot's file the key's bytes 0..11, then refreshes. Returns
// false, changing nothing, when an entry already carries that key.
bool Rename_file(KD_state& kd, int slot, const Slot& key);

// Deletes every extent of the slot's file, then refreshes.
void Delete_file(KD_state& kd, int slot);

}  // namespace kd
