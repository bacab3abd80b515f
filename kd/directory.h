// SPDX-License-Identifier: GPL-3.0-or-later
// The directory scan and the primitives over the directory's entries.
// Historical names, kept as they are: Read_dir_kd, Read_size_file, Poisk_fn, Poisk_file,
// Poisk_v_kat, Del_file_kd. Ours: the rest.
#pragma once

#include "kd/kd_state.h"

namespace kd {

// What every command that changed the directory ends with: rescan, mark the image
// changed, recompute the checksum table.
void Refresh_after_change(KD_state& kd);

// Rebuilds File_tab, Blok_map, Free_dir, Free_K and the listing from the directory.
void Read_dir_kd(KD_state& kd);

// Size in K of the file of a slot, summing RC over every matching entry; marks its blocks.
int32_t Read_size_file(KD_state& kd, int slot);

// Sum of RC over every in-use entry with the slot's file key (all extents, any EX).
uint32_t File_records(const KD_state& kd, int slot);

// Offset of the first entry in top-down order whose file key equals the slot's, or 0.
int32_t Poisk_fn(const KD_state& kd, int slot);

// Offset of the first entry in top-down order whose extent key equals the slot's, or 0.
int32_t Poisk_file(const KD_state& kd, int slot);

// Offset of the first free (0xE5) entry in directory order, or 0.
int32_t Poisk_v_kat(const KD_state& kd);

// Marks in Blok_map the blocks of every entry in use, also of an extent whose file has no
// extent 0 (the scan lists no such file and leaves its blocks free): a new file takes none.
void Mark_claimed_blocks(KD_state& kd);

// Frees every entry whose file key equals the slot's and releases its blocks; no rescan.
void Del_file_kd(KD_state& kd, int slot);

// The listing text of a listed file's cell (code page 1251), "A HELLO   COM  33K"; written
// into a cell, it reuses the cell's room, as each scan does for every listed file.
std::string Cell_text(const Slot& slot, int32_t size_k);
void Write_cell_text(std::string& cell, const Slot& slot, int32_t size_k);

// For each directory entry, the listed slot of its file as the last scan listed it (the
// first extent 0 of the file in directory order), or -1: free, or a file the scan did not list.
std::array<int16_t, Max_dir_entries> Listed_slots_of_entries(const KD_state& kd);

// The listed slot whose file key equals key's first 12 bytes, or -1.
int Listed_slot(const KD_state& kd, const Slot& key);

// True when the last scan listed a file in the slot, however damaged its name.
bool Slot_is_listed(const KD_state& kd, int slot);

// True when a slot holds no file: its eleven name and extension bytes are all 0xE5.
bool Slot_is_empty(const KD_state& kd, int slot);

}  // namespace kd
