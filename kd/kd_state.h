// SPDX-License-Identifier: GPL-3.0-or-later
// The quasi-disk image held in memory and the values derived from it.
// Historical names, kept as they are: KD_state and its fields (KD_image, File_tab, Cur_entry,
// Cur_blocks, Rec_buf, Blok_map, Free_K, Total_K, Max_blok, Free_dir, KD_changed, Tab_fn),
// Dir_entry and its fields, Clear_KD, BlokToAdr. Ours: the rest.
// One engine serves two layouts of the same file system: the quasi-disk's, top-down with a
// checksum table, and a floppy's, linear after a system area; what differs is Layout data.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kd {

// Every layout's, or a bound over all of them.
constexpr int Record_size = 128;       // a record (sector)
constexpr int Blocks_per_extent = 16;  // an extent covers 128 records
constexpr int Records_per_extent = 128;
constexpr int Max_dir_entries = 128;   // a floppy's directory
constexpr int Entry_size = 32;
constexpr int Slot_size = 16;                // the header part of an entry: bytes 0..15
constexpr int Cur_slot = Max_dir_entries;    // the slot index of Cur_entry
constexpr int Max_blocks = 512;              // room in Blok_map for any layout's blocks
constexpr uint8_t Free_mark = 0xE5;

// The quasi-disk's own: its Layout takes them, and so do callers that mean the quasi-disk.
constexpr int Image_size = 0x40000;      // 262,144 bytes, the whole .EDD file
constexpr int Dir_entries = 64;
constexpr int Sector_count = 1888;       // blocks 0..235, 8 records each
constexpr int Checksum_table = 0x3F000;  // two bytes per sector
constexpr int Max_disks = 16;            // quasi-disks in a disk file, at most

// Byte positions inside a directory entry.
constexpr int User_byte = 0;
constexpr int Name_byte = 1;  // 8 bytes
constexpr int Ext_byte = 9;   // 3 bytes
constexpr int EX_byte = 12;
constexpr int S2_byte = 14;  // CP/M 2.2's extent number / 32, where a layout counts it
constexpr int RC_byte = 15;
constexpr int Blocks_byte = 16;  // 16 bytes of block numbers: 16 of one byte or 8 of two
constexpr int File_key_size = 12;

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

// Where a file system lies in its image and how its directory counts blocks. Every
// layout has 128-record extents of 16 bytes of block numbers and data blocks from 2.
struct Layout {
  bool is_floppy;         // a floppy's rather than the quasi-disk's
  int32_t image_size;
  int dir_entries;        // 64 or 128
  int records_per_block;  // 8 (1 K blocks) or 16 (2 K)
  int block_number_size;  // bytes per block number in an entry: 1 or 2 (little-endian)
  int max_blok;           // one past the last data block
  bool checksums;         // a checksum table follows the blocks
  bool s2_extents;        // extent numbers past 31 go on in S2_byte, as CP/M 2.2 counts them
  int32_t system_size;    // bytes before the file system, never changed
  int32_t (*entry_offset)(int e);              // directory entry e, in directory order
  int32_t (*top_down_offset)(int i);           // the i-th entry in the order lookups take
  int32_t (*record_offset)(int block, int r);  // record r of a block; may lie outside the image
};

extern const Layout Quasi_disk;
extern const Layout Floppy_80;  // 819,200 bytes
extern const Layout Floppy_82;  // 839,680 bytes

// The layout of a single image of size bytes, or nullptr when none has that size.
const Layout* Layout_of_size(int64_t size);

// Block numbers in an entry's 16 bytes of them.
inline int Blocks_in_extent(const Layout& layout) {
  return Blocks_per_extent / layout.block_number_size;  // Blocks_per_extent bytes of them
}
// Inline: every directory pass reads each entry's block numbers.
inline int Block_number(const Layout& layout, const uint8_t* blocks, int k) {
  if (layout.block_number_size == 1) return blocks[k];
  return blocks[2 * k] | blocks[2 * k + 1] << 8;
}
void Set_block_number(const Layout& layout, uint8_t* blocks, int k, int block);
// Calls each(block) for every block number of an entry that lies in the data area.
template <typename Each>
void For_data_blocks(const Layout& layout, const uint8_t* entry, Each each) {
  for (int k = 0; k < Blocks_in_extent(layout); ++k) {
    const int b = Block_number(layout, entry + Blocks_byte, k);
    if (b >= 2 && b < layout.max_blok) each(b);
  }
}

// The extent number of an entry (or slot): EX, plus 32 × S2 where the layout counts so.
int Extent_number(const Layout& layout, const uint8_t* entry);
void Set_extent_number(const Layout& layout, uint8_t* entry, int extent);

// The data K of a file of records: whole blocks.
int32_t Size_k(const Layout& layout, uint32_t records);

// Image buffers from 256 K up are mapped with all their pages at once where the system can:
// on some virtual machines a page fault per 4 K of a fresh buffer costs more than reading
// the image itself. They take no more memory than their size. Smaller ones come from
// operator new.
void* Allocate_image_bytes(size_t n);
// The host layer's part of it: zeroed pages of n bytes from the system; std::bad_alloc when
// none (host_file_posix, host_file_win32).
void* Map_pages(size_t n);
void Unmap_pages(void* p, size_t n);
void Free_image_bytes(void* p, size_t n);
template <class T>
struct Image_allocator {
  using value_type = T;
  Image_allocator() = default;
  template <class U>
  Image_allocator(const Image_allocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(Allocate_image_bytes(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { Free_image_bytes(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Image_allocator<U>&) const { return true; }
};
using Image_bytes = std::vector<uint8_t, Image_allocator<uint8_t>>;

struct KD_state {
  explicit KD_state(const Layout& layout = Quasi_disk)
      : layout(&layout), KD_image(static_cast<size_t>(layout.image_size)) {}
  const Layout* layout;
  Image_bytes KD_image;
  // Slots 0..127: the first-extent headers of the listed files; slot 128 is Cur_entry.
  std::array<Slot, Max_dir_entries + 1> File_tab{};
  std::array<uint8_t, Blocks_per_extent> Cur_blocks{};
  std::array<uint8_t, Record_size> Rec_buf{};
  std::array<uint8_t, Max_blocks> Blok_map{};
  int32_t Free_K = 0;
  int32_t Total_K = 0;
  int32_t Max_blok = 0;
  int32_t Free_dir = 0;
  uint8_t KD_changed = 0;
  // The listing's cell texts (code page 1251) of the last scan, indexed by slot.
  std::array<std::string, Max_dir_entries> Tab_fn{};

  Slot& Cur_entry() { return File_tab[Cur_slot]; }
  const Slot& Cur_entry() const { return File_tab[Cur_slot]; }
  // Directory entry e in directory order.
  uint8_t* Entry(int e) { return &KD_image[layout->entry_offset(e)]; }
  const uint8_t* Entry(int e) const { return &KD_image[layout->entry_offset(e)]; }
};

// Offset of the first byte of sector s (0..1887): top-down, skipping the 16 K gap.
constexpr int32_t Sector_offset(int s) { return (s < 32 ? 0x3EF80 : 0x3AF80) - 128 * s; }

// Offset of directory entry e (0..63) of directory order.
constexpr int32_t Entry_offset(int e) { return 0x3EF80 - 128 * (e / 4) + 32 * (e % 4); }

// Offset of the i-th entry (0..63) visited in top-down order.
constexpr int32_t Top_down_offset(int i) { return 0x3EFE0 - 32 * i; }

// "нет файлов" in code page 1251: the listing of a directory without files.
inline const std::string No_files_text = "\xED\xE5\xF2 \xF4\xE0\xE9\xEB\xEE\xE2";

// Blanks the image: formatted empty directory, matching checksums, empty listing; a
// floppy's system area is left as it is. Cur_entry, Cur_blocks and Rec_buf are too.
void Clear_KD(KD_state& kd);

// Whether a directory entry (or slot) holds a file: a user byte of 0..15 (0xE5 marks a free one).
inline bool Entry_in_use(const uint8_t* entry) { return entry[User_byte] < 0x10; }

// Whether two entries (or slots) carry the same file key: user, name and extension. The
// user and first name byte, which tell most entries apart, are compared first: directory
// passes compare every entry with every file.
inline bool Same_file_key(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && std::equal(a + 2, a + File_key_size, b + 2);
}

// Calls each once per file of the directory with the numbers of its entries in use (users
// 0..15, one file key), in directory order; files in key order. Directory passes take a
// file's entries so rather than compare every entry with every other.
void For_each_file(const KD_state& kd, const std::function<void(std::span<const int16_t> entries)>& each);

// A blank floppy: every byte 0xE5, its system area too, then an empty directory.
void Blank_floppy(KD_state& kd);
// Puts the system area of another floppy's image (its first system_size bytes) into kd's.
void Copy_system_area(KD_state& kd, const Image_bytes& from);

// Offset of record n (1-based) of the extent in Cur_blocks, or nullopt when it has no place.
std::optional<int32_t> BlokToAdr(const KD_state& kd, int n);

}  // namespace kd
