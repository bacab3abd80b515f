// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/disk_map.h"

#include <algorithm>

#include "kd/checksum.h"
#include "kd/directory.h"

namespace kd {

void Map_blocks(const KD_state& kd, Disk_map& map) {
  const Layout& layout = *kd.layout;
  map.count = layout.max_blok;
  for (int b = 0; b < map.count; ++b) map.blocks[b] = {b < 2 ? Block_use::Directory : Block_use::Free};
  std::array<int16_t, Max_blocks> first_claim;  // the entry that claimed each block first
  first_claim.fill(-1);
  const auto slot_of_entry = Listed_slots_of_entries(kd);
  for (int e = 0; e < layout.dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (!Entry_in_use(entry)) continue;
    const int slot = slot_of_entry[e];
    For_data_blocks(*kd.layout, entry, [&](int b) {
      Block_owner& owner = map.blocks[b];
      if (first_claim[b] < 0) {
        first_claim[b] = static_cast<int16_t>(e);
        owner.use = slot >= 0 ? Block_use::File : Block_use::Unlisted;
        owner.slot = static_cast<int16_t>(slot);
      } else if (!Same_file_key(kd.Entry(first_claim[b]), entry)) {
        owner.use = Block_use::Files;
        if (owner.slot < 0) owner.slot = static_cast<int16_t>(slot);
      }
    });
  }
  if (!layout.checksums) return;
  for (int sector : Wrong_sectors(kd))
    if (const int b = sector / layout.records_per_block; b < map.count) map.blocks[b].wrong_checksum = true;
}

std::vector<int> Claimants(const KD_state& kd, int block) {
  std::vector<int> slots;
  const auto slot_of_entry = Listed_slots_of_entries(kd);
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (!Entry_in_use(entry)) continue;
    For_data_blocks(*kd.layout, entry, [&](int b) {
      if (b == block) slots.push_back(slot_of_entry[e]);
    });
  }
  std::erase(slots, -1);
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

std::vector<int> Claimed_blocks(const KD_state& kd, int slot) {
  std::vector<int> blocks;
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (Entry_in_use(entry) && Same_file_key(entry, kd.File_tab[slot].data()))
      For_data_blocks(*kd.layout, entry, [&](int b) { blocks.push_back(b); });
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

Free_space Free_space_of(const Disk_map& map) {
  Free_space free;
  int run = 0;
  for (int b = 0; b <= map.count; ++b) {
    // The bound is tested first because the loop runs one step past the last block. Free, free,
    // used, free gives blocks 3, runs 2 and largest 2.
    if (b < map.count && map.blocks[b].use == Block_use::Free) {
      ++free.blocks;
      if (run++ == 0) ++free.runs;
      free.largest = std::max(free.largest, run);
    } else {
      run = 0;
    }
  }
  return free;
}

}  // namespace kd
