// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/copy_out.h"

#include <algorithm>

#include "kd/directory.h"

namespace kd {

namespace {

// Cur_entry: the slot's file at extent 0.
void Start_extents(KD_state& kd, int slot) {
  // Only the key is copied; RC keeps its earlier value until Copy_records loads an entry.
  std::copy_n(kd.File_tab[slot].begin(), File_key_size, kd.Cur_entry().begin());
  Set_extent_number(*kd.layout, kd.Cur_entry().data(), 0);
}

int Cur_extent(const KD_state& kd) { return Extent_number(*kd.layout, kd.Cur_entry().data()); }

void Next_extent(KD_state& kd) {
  Set_extent_number(*kd.layout, kd.Cur_entry().data(), Cur_extent(kd) + 1);
}

}  // namespace

int32_t Count_records(KD_state& kd, int slot) {
  Start_extents(kd, slot);
  int32_t total = 0;
  // Each extent is looked up by its number, so the order of entries in the directory does not
  // matter.
  for (int32_t at; (at = Poisk_file(kd, Cur_slot)) != 0; Next_extent(kd))
    total += kd.KD_image[at + RC_byte];
  return total;
}

namespace {

// True when an extent of the file in Cur_entry lies beyond its first missing extent number:
// the records behind that gap would be lost without a word.
bool Extent_beyond_gap(KD_state& kd) {
  const Slot& cur = kd.Cur_entry();
  while (Poisk_file(kd, Cur_slot) != 0) Next_extent(kd);
  // Cur_entry now stands at the first missing number: with extents 0, 1 and 3 that is 2, and
  // finding 3 reveals the gap.
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (Same_file_key(entry, cur.data()) &&
        Extent_number(*kd.layout, entry) > Cur_extent(kd))
      return true;
  }
  return false;
}

}  // namespace

int Copy_records(KD_state& kd, int slot, int32_t total, const Record_sink& sink,
                 const Progress& progress) {
  Slot& cur = kd.Cur_entry();
  Start_extents(kd, slot);
  // i counts records through the whole file, j within one extent: with RC 128 and 44, a total of
  // 172 ends the loop at i = 173, and no third extent is looked for.
  for (int32_t i = 1; i <= total; Next_extent(kd)) {
    const int32_t at = Poisk_file(kd, Cur_slot);
    if (at == 0) return 1;
    std::copy_n(&kd.KD_image[at], Slot_size, cur.begin());
    // BlokToAdr is given only a record's number within the extent, so the extent's block list has
    // to be in place first.
    std::copy_n(&kd.KD_image[at + Blocks_byte], Blocks_per_extent, kd.Cur_blocks.begin());
    for (int j = 1; j <= cur[RC_byte]; ++j, ++i) {
      const auto record = BlokToAdr(kd, j);
      if (!record) return 1;
      sink(&kd.KD_image[*record]);
      progress(i);
    }
  }
  // Count_records stops at a gap, so reaching total does not prove the file whole; the search goes
  // on from the extent where the loop stopped.
  return Extent_beyond_gap(kd) ? 1 : 0;
}

int Copy_out_file(KD_state& kd, int slot, int32_t total, const std::string& path,
                  const Progress& progress, Links links) {
  Host_writer writer(path, links);
  const int flag = Copy_records(
      kd, slot, total, [&](const uint8_t* record) { writer.Write(record, Record_size); }, progress);
  // Reached only when nothing above threw; a flag of 1 does not prevent it.
  writer.Commit();
  return flag;
}

std::vector<uint8_t> File_bytes_of(KD_state& kd, int slot) {
  std::vector<uint8_t> bytes;
  const int32_t total = Count_records(kd, slot);
  Copy_records(kd, slot, total,
               [&](const uint8_t* record) { bytes.insert(bytes.end(), record, record + Record_size); },
               [](int64_t) {});
  return bytes;
}

std::vector<int> File_blocks(const KD_state& kd, int slot) {
  std::vector<std::pair<int, int>> extents;  // extent number, directory entry
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (Same_file_key(entry, kd.File_tab[slot].data()))
      extents.emplace_back(Extent_number(*kd.layout, entry), e);
  }
  // Orders by extent number, then by entry: entry 5 with extent 1 and entry 9 with extent 0 give
  // 9, then 5. Unlike Copy_records, a gap does not end the list.
  std::sort(extents.begin(), extents.end());
  std::vector<int> blocks;
  for (const auto& [ex, e] : extents)
    for (int k = 0; k < Blocks_in_extent(*kd.layout); ++k)
      if (const int block = Block_number(*kd.layout, kd.Entry(e) + Blocks_byte, k); block != 0)
        blocks.push_back(block);
  return blocks;
}

}  // namespace kd
