// SPDX-License-Identifier: GPL-3.0-or-later
// The disk map: who holds each block of a disk, read from the directory as the scan and the
// directory check read it.
// No historical names: all ours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kd/kd_state.h"

namespace kd {

// What holds a block: the directory, nothing, one listed file, two files or more (a block
// claimed twice), or only a file the scan does not list (an entry without a first extent).
enum class Block_use : uint8_t { Directory, Free, File, Files, Unlisted };

struct Block_owner {
  Block_use use = Block_use::Free;
  int16_t slot = -1;            // File and Files: the listed slot of the first claim's file
  bool wrong_checksum = false;  // on a quasi-disk: a sector of the block has a wrong checksum
};

// Blocks 0 to the last data block (Max_blok - 1) of a disk. Block numbers outside the data
// area are passed over, as the check reports them; a block listed twice in one file is that
// file's.
struct Disk_map {
  std::array<Block_owner, Max_blocks> blocks{};
  int count = 0;
};
void Map_blocks(const KD_state& kd, Disk_map& map);

// The listed files that claim a block, in slot order.
std::vector<int> Claimants(const KD_state& kd, int block);

// The blocks of the data area that a listed file claims, in block order, each once (where
// File_blocks gives them in the order its extents list them).
std::vector<int> Claimed_blocks(const KD_state& kd, int slot);

// The free blocks of a map, how many runs of them there are, and the longest run.
struct Free_space {
  int blocks = 0, runs = 0, largest = 0;
};
Free_space Free_space_of(const Disk_map& map);

}  // namespace kd
