// SPDX-License-Identifier: GPL-3.0-or-later
// The quasi-disk image held in memory and the values derived from it.
// Historical names, kept as they are: KD_state and its fields (KD_image, File_tab, Cur_entry,
// Cur_blocks, Rec_buf, Blok_map, Free_K, Total_K, Max_blok, Free_dir, KD_changed, Tab_fn),
// Dir_entry and its fields, Clear_KD, BlokToAdr. Ours: the rest.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kd {

constexpr int Image_size = 0x40000;    // 262,144 bytes, the whole .EDD file
constexpr int Record_size = 128;       // a record (sector)
constexpr int Records_per_block = 8;   // a block is 1 K
constexpr int Blocks_per_extent = 16;  // an extent covers 128 records
constexpr int Records_per_extent = 128;
constexpr int Dir_entries = 64;
constexpr int Entry_size = 32;
constexpr int Slot_size = 16;            // the header part of an entry: bytes 0..15
constexpr int Cur_slot = 64;             // the slot index of Cur_entry
constexpr int Sector_count = 1888;       // blocks 0..235, 8 records each
constexpr int Checksum_table = 0x3F000;  // two bytes per sector
constexpr uint8_t Free_mark = 0xE5;

// Byte positions inside a directory entry.
constexpr int User_byte = 0;
constexpr int Name_byte = 1;  // 8 bytes
constexpr int Ext_byte = 9;   // 3 bytes
constexpr int EX_byte = 12;
constexpr int RC_byte = 15;
constexpr int Blocks_byte = 16;  // 16 block numbers
constexpr int File_key_size = 12;
constexpr int Extent_key_size = 13;

using Slot = std::array<uint8_t, Slot_size>;

// Reports how far a long loop has come (bytes or records).
using Progress = std::function<void(int64_t done)>;

// One 32-byte directory entry as it lies in the image.
struct Dir_entry {
  uint8_t user;
  uint8_t name[8];
  uint8_t ext[3];
  uint8_t EX;
  uint8_t S1;
  uint8_t S2;
  uint8_t RC;
  uint8_t blocks[Blocks_per_extent];
};
static_assert(sizeof(Dir_entry) == Entry_size);

struct KD_state {
  std::array<uint8_t, Image_size> KD_image{};
  // Slots 0..63: the first-extent headers of the listed files; slot 64 is Cur_entry.
  std::array<Slot, Dir_entries + 1> File_tab{};
  std::array<uint8_t, Blocks_per_extent> Cur_blocks{};
  std::array<uint8_t, Record_size> Rec_buf{};
  std::array<uint8_t, 256> Blok_map{};
  int32_t Free_K = 0;
  int32_t Total_K = 0;
  int32_t Max_blok = 0;
  int32_t Free_dir = 0;
  uint8_t KD_changed = 0;
  // The grid's 64 cell texts (code page 1251) of the last scan, indexed by slot.
  std::array<std::string, Dir_entries> Tab_fn{};

  Slot& Cur_entry() { return File_tab[Cur_slot]; }
  const Slot& Cur_entry() const { return File_tab[Cur_slot]; }
};

// Offset of the first byte of sector s (0..1887): top-down, skipping the 16 K gap.
constexpr int32_t Sector_offset(int s) { return (s < 32 ? 0x3EF80 : 0x3AF80) - 128 * s; }

// Offset of directory entry e (0..63) of directory order.
constexpr int32_t Entry_offset(int e) { return 0x3EF80 - 128 * (e / 4) + 32 * (e % 4); }

// Offset of the i-th entry (0..63) visited in top-down order.
constexpr int32_t Top_down_offset(int i) { return 0x3EFE0 - 32 * i; }

// "нет файлов" in code page 1251: the listing of a directory without files.
inline const std::string No_files_text = "\xED\xE5\xF2 \xF4\xE0\xE9\xEB\xEE\xE2";

// Blanks the image: formatted empty directory, matching checksums, empty listing.
// Cur_entry, Cur_blocks and Rec_buf are left as they are.
void Clear_KD(KD_state& kd);

// Offset of record n (1-based) of the extent in Cur_blocks, or nullopt when it has no place.
std::optional<int32_t> BlokToAdr(const KD_state& kd, int n);

}  // namespace kd
