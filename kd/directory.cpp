// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/directory.h"

#include <algorithm>

#include "kd/checksum.h"
#include "kd/names.h"

namespace kd {
namespace {

// The first entry in top-down order with the slot's file key and, when with_extent, its
// extent number.
int32_t Find_top_down(const KD_state& kd, int slot, bool with_extent) {
  const Slot& key = kd.File_tab[slot];
  for (int i = 0; i < kd.layout->dir_entries; ++i) {
    const int32_t at = kd.layout->top_down_offset(i);
    const uint8_t* entry = &kd.KD_image[at];
    if (Same_file_key(entry, key.data()) &&
        (!with_extent || Extent_number(*kd.layout, entry) == Extent_number(*kd.layout, key.data())))
      return at;
  }
  return 0;
}

// Marks or frees the blocks an entry lists; numbers past the map are no blocks of the disk.
void Mark_blocks(KD_state& kd, const uint8_t* entry, uint8_t mark) {
  for (int k = 0; k < Blocks_in_extent(*kd.layout); ++k) {
    const int b = Block_number(*kd.layout, entry + Blocks_byte, k);
    if (b != 0 && b < Max_blocks) kd.Blok_map[b] = mark;
  }
}

}  // namespace

void Refresh_after_change(KD_state& kd) {
  Read_dir_kd(kd);
  kd.KD_changed = 1;
  KS_kd(kd);
}

void Read_dir_kd(KD_state& kd) {
  const int entries = kd.layout->dir_entries;
  for (auto& cell : kd.Tab_fn) cell.clear();
  kd.Blok_map.fill(0);
  kd.Blok_map[0] = kd.Blok_map[1] = 1;
  kd.Free_K = kd.Total_K;
  kd.Free_dir = entries;
  for (int l = 0; l < Max_dir_entries; ++l) kd.File_tab[l].fill(Free_mark);

  int files = 0;
  std::array<int16_t, Max_dir_entries> slot_of_entry;
  slot_of_entry.fill(-1);
  for (int e = 0; e < entries && files < entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (!Entry_in_use(entry)) continue;
    --kd.Free_dir;
    if (Extent_number(*kd.layout, entry) != 0) continue;
    slot_of_entry[e] = static_cast<int16_t>(files);
    std::copy_n(entry, Slot_size, kd.File_tab[files++].begin());
  }
  if (files == 0) {
    kd.Tab_fn[0] = No_files_text;
    return;
  }
  // As Read_size_file gives it for each slot, with one pass over each file's entries rather
  // than two over the whole directory per slot.
  std::array<int32_t, Max_dir_entries> size_of_slot{};
  // A file without a first extent is not listed, and its blocks stay free.
  For_each_file(kd, [&](std::span<const int16_t> file_entries) {
    if (std::none_of(file_entries.begin(), file_entries.end(), [&](int e) { return slot_of_entry[e] >= 0; }))
      return;
    uint32_t records = 0;
    for (int e : file_entries) {
      Mark_blocks(kd, kd.Entry(e), 1);
      records += kd.Entry(e)[RC_byte];
    }
    for (int e : file_entries)
      if (slot_of_entry[e] >= 0) size_of_slot[slot_of_entry[e]] = Size_k(*kd.layout, records);
  });
  for (int l = 0; l < files; ++l) {
    kd.Free_K -= size_of_slot[l];
    Write_cell_text(kd.Tab_fn[l], kd.File_tab[l], size_of_slot[l]);  // no allocation once a cell has room
  }
}

uint32_t File_records(const KD_state& kd, int slot) {
  uint32_t total = 0;
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (Same_file_key(entry, kd.File_tab[slot].data())) total += entry[RC_byte];
  }
  return total;
}

int32_t Read_size_file(KD_state& kd, int slot) {
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (Same_file_key(entry, kd.File_tab[slot].data())) Mark_blocks(kd, entry, 1);
  }
  return Size_k(*kd.layout, File_records(kd, slot));
}

int32_t Poisk_fn(const KD_state& kd, int slot) { return Find_top_down(kd, slot, false); }

int32_t Poisk_file(const KD_state& kd, int slot) { return Find_top_down(kd, slot, true); }

int32_t Poisk_v_kat(const KD_state& kd) {
  for (int e = 0; e < kd.layout->dir_entries; ++e)
    if (*kd.Entry(e) == Free_mark) return kd.layout->entry_offset(e);
  return 0;
}

void Mark_claimed_blocks(KD_state& kd) {
  for (int e = 0; e < kd.layout->dir_entries; ++e)
    if (Entry_in_use(kd.Entry(e))) Mark_blocks(kd, kd.Entry(e), 1);
}

void Del_file_kd(KD_state& kd, int slot) {
  const Slot& key = kd.File_tab[slot];
  for (int i = 0; i < kd.layout->dir_entries; ++i) {
    uint8_t* entry = &kd.KD_image[kd.layout->top_down_offset(i)];
    if (!Same_file_key(entry, key.data())) continue;
    entry[User_byte] = Free_mark;
    Mark_blocks(kd, entry, 0);
  }
}

void Write_cell_text(std::string& cell, const Slot& slot, int32_t size_k) {
  const std::string size = std::to_string(size_k);
  cell = Key_text(slot);  // short enough to be copied into the cell's own room
  cell.append(size.size() < 3 ? 4 - size.size() : 1, ' ');  // the size right-aligned in three
  cell += size;
  cell += 'K';
}

std::string Cell_text(const Slot& slot, int32_t size_k) {
  std::string text;
  Write_cell_text(text, slot, size_k);
  return text;
}

std::array<int16_t, Max_dir_entries> Listed_slots_of_entries(const KD_state& kd) {
  std::array<int16_t, Max_dir_entries> slot_of_entry;
  slot_of_entry.fill(-1);
  int16_t files = 0;  // the scan lists first extents in directory order
  for (int e = 0; e < kd.layout->dir_entries; ++e)
    if (Entry_in_use(kd.Entry(e)) && Extent_number(*kd.layout, kd.Entry(e)) == 0) slot_of_entry[e] = files++;
  For_each_file(kd, [&](std::span<const int16_t> entries) {
    int16_t slot = -1;
    for (int e : entries)
      if (slot < 0 && slot_of_entry[e] >= 0) slot = slot_of_entry[e];
    for (int e : entries) slot_of_entry[e] = slot;
  });
  return slot_of_entry;
}

int Listed_slot(const KD_state& kd, const Slot& key) {
  for (int l = 0; l < kd.layout->dir_entries; ++l)
    if (Same_file_key(key.data(), kd.File_tab[l].data())) return l;
  return -1;
}

bool Slot_is_listed(const KD_state& kd, int slot) {
  return Entry_in_use(kd.File_tab[slot].data());  // the scan fills unlisted slots with 0xE5
}

bool Slot_is_empty(const KD_state& kd, int slot) {
  const Slot& s = kd.File_tab[slot];
  return std::all_of(s.begin() + Name_byte, s.begin() + EX_byte,
                     [](uint8_t b) { return b == Free_mark; });
}

}  // namespace kd
