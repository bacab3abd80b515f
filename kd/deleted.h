// SPDX-License-Identifier: GPL-3.0-or-later
// Files that deletion left in the directory. Deleting (here and on the machine) marks byte 0
// of each entry 0xE5 and keeps its name, extent number, record count and block list: while
// those blocks are free, the file is whole and can be brought back. The user area is lost.
// No historical names: all ours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kd/directory.h"
#include "kd/kd_state.h"

namespace kd {

struct Deleted_file {
  enum class State { Whole, Partly_overwritten, Incomplete };
  std::array<uint8_t, 11> name{};  // the name and extension bytes
  std::vector<int> entries;        // its directory entries, by extent number
  std::vector<int> extents;        // their extent numbers, rising
  std::vector<int> blocks;         // the data blocks its entries list, in their order
  int32_t records = 0;
  State state = State::Whole;
  // Blocks that an entry in use, or another deleted file, lists too: no longer surely its own.
  std::vector<int> overwritten;
  // Records [first, last] of the file that lie in overwritten blocks.
  std::vector<std::pair<int32_t, int32_t>> Records_lost(const Layout& layout) const;
};

// The deleted files of a disk: entries whose byte 0 is 0xE5 and whose name bytes are not
// all 0xE5 (a blank entry is no deleted file), grouped by name and extension, in directory
// order of their first entries. Entries of one name that contradict each other (the same
// extent number, a block listed twice) make several candidates: a name deleted twice.
// Whole: every extent from 0 to the last once, and no block overwritten; Incomplete: an
// extent missing; Partly_overwritten otherwise.
std::vector<Deleted_file> Deleted_files(const KD_state& kd);

// Why a deleted file is not brought back under user: its name is taken there by a listed
// file (or by another of the files brought back with it), it is not whole (with force, one
// partly overwritten is taken all the same), or it misses an extent.
enum class Undelete_refusal { None, Name_taken, Overwritten, Incomplete };
std::vector<Undelete_refusal> Undelete_refusals(const KD_state& kd, const std::vector<Deleted_file>& files,
                                                uint8_t user, bool force);

// Marks every entry of the files in use under user, then rescans and recomputes the
// checksum table (Refresh_after_change). Call only when Undelete_refusals refused none.
void Undelete(KD_state& kd, const std::vector<Deleted_file>& files, uint8_t user);

}  // namespace kd
