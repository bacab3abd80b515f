// SPDX-License-Identifier: GPL-3.0-or-later
// A check of the directory for what the scan passes over in silence and an emulator would
// trip on: blocks outside the data area or claimed twice, impossible record counts,
// missing or doubled extents, user bytes that are neither a user number nor free.
// No historical names: all ours.
#pragma once

#include <vector>

#include "kd/kd_state.h"

namespace kd {

struct Dir_problem {
  enum class Kind {
    Block_outside,    // value: the block number, not one of the data blocks 2..Max_blok - 1
    Block_shared,     // value: the block, claimed by entry and other of two files
    Block_twice,      // value: the block, listed twice in the file of entry
    RC_too_big,       // value: RC, above 128
    Extent_missing,   // value..last: a run of extent numbers missing before a higher one of entry's file
    No_first_extent,  // entry's file has no extent 0
    Extent_twice,     // entry and other carry the same file key and extent number
    Bad_user,         // value: the user byte, neither 0..15 nor 0xE5 (the scan takes it as free)
  };
  Kind kind;
  int entry;       // directory order, from 0
  int other = -1;  // the second entry, for Block_shared and Extent_twice
  int value = 0;
  int last = 0;  // for Extent_missing: the last number of the run (one problem, not thousands)
};

// Every problem of the directory: user bytes, then blocks, then extents. Entries with a user byte
// of 0..15 are in use, as the scan counts them; their block numbers 0 mean "no block".
std::vector<Dir_problem> Check_directory(const KD_state& kd);

}  // namespace kd
