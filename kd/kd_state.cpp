// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/kd_state.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <new>


namespace kd {
namespace {

// The quasi-disk is laid out top-down: blocks 0..3 end below the checksum table, the rest
// below a 16 K gap; records go down within a block.
int32_t Quasi_record_offset(int block, int r) {
  return (block < 4 ? 0x3EF80 : 0x3AF80) - 1024 * block - 128 * r;
}

// A floppy's file system is linear from 0xA000, after the system area.
constexpr int32_t Floppy_system_size = 0xA000;
int32_t Floppy_entry_offset(int e) { return Floppy_system_size + Entry_size * e; }
int32_t Floppy_record_offset(int block, int r) {
  return Floppy_system_size + 2048 * block + Record_size * r;
}

constexpr Layout Floppy(int32_t size) {
  return {.is_floppy = true,
          .image_size = size,
          .dir_entries = 128,
          .records_per_block = 16,
          .block_number_size = 2,
          .max_blok = (size - Floppy_system_size) / 2048,
          .checksums = false,
          .s2_extents = true,
          .system_size = Floppy_system_size,
          .entry_offset = Floppy_entry_offset,
          .top_down_offset = Floppy_entry_offset,
          .record_offset = Floppy_record_offset};
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Address_sanitizer = true;
#elif defined(__has_feature)
constexpr bool Address_sanitizer = __has_feature(address_sanitizer);
#else
constexpr bool Address_sanitizer = false;
#endif

// AddressSanitizer sees a read past the end of a buffer from operator new only.
constexpr size_t Mapped_from = Address_sanitizer ? SIZE_MAX : 256 * 1024;

}  // namespace

void* Allocate_image_bytes(size_t n) {
  if (n < Mapped_from) return ::operator new(n);
  return Map_pages(n);
}

void Free_image_bytes(void* p, size_t n) {
  if (n < Mapped_from) {
    ::operator delete(p);
  } else {
    Unmap_pages(p, n);
  }
}

const Layout Quasi_disk{.is_floppy = false,
                        .image_size = Image_size,
                        .dir_entries = Dir_entries,
                        .records_per_block = 8,
                        .block_number_size = 1,
                        .max_blok = 236,
                        .checksums = true,
                        .s2_extents = false,
                        .system_size = 0,
                        .entry_offset = Entry_offset,
                        .top_down_offset = Top_down_offset,
                        .record_offset = Quasi_record_offset};
const Layout Floppy_80 = Floppy(819200);
const Layout Floppy_82 = Floppy(839680);

const Layout* Layout_of_size(int64_t size) {
  for (const Layout* layout : {&Quasi_disk, &Floppy_80, &Floppy_82})
    if (size == layout->image_size) return layout;
  return nullptr;
}

void Set_block_number(const Layout& layout, uint8_t* blocks, int k, int block) {
  if (layout.block_number_size == 1) {
    blocks[k] = static_cast<uint8_t>(block);
  } else {
    blocks[2 * k] = static_cast<uint8_t>(block);
    blocks[2 * k + 1] = static_cast<uint8_t>(block >> 8);
  }
}

int Extent_number(const Layout& layout, const uint8_t* entry) {
  return entry[EX_byte] + (layout.s2_extents ? 32 * entry[S2_byte] : 0);
}

void Set_extent_number(const Layout& layout, uint8_t* entry, int extent) {
  if (!layout.s2_extents) {
    entry[EX_byte] = static_cast<uint8_t>(extent);
    return;
  }
  entry[EX_byte] = static_cast<uint8_t>(extent % 32);
  entry[S2_byte] = static_cast<uint8_t>(extent / 32);
}

int32_t Size_k(const Layout& layout, uint32_t records) {
  const uint32_t blocks = (records + layout.records_per_block - 1) / layout.records_per_block;
  return static_cast<int32_t>(blocks * (layout.records_per_block / 8));
}

void Clear_KD(KD_state& kd) {
  const Layout& layout = *kd.layout;
  auto& img = kd.KD_image;
  const int32_t blocks_end = layout.checksums ? Checksum_table : layout.image_size;
  std::fill(img.begin() + layout.system_size, img.begin() + blocks_end, Free_mark);
  if (layout.checksums) {
    // 0x80 is the checksum of a record of 128 bytes of 0xE5.
    std::fill(img.begin() + Checksum_table, img.begin() + Checksum_table + 2 * Sector_count, 0x80);
    std::fill(img.begin() + Checksum_table + 2 * Sector_count, img.end(), 0x00);
  }
  kd.KD_changed = 1;
  kd.Max_blok = layout.max_blok;
  kd.Total_K = Size_k(layout, static_cast<uint32_t>(layout.max_blok - 2) * layout.records_per_block);
  kd.Free_K = kd.Total_K;
  kd.Free_dir = layout.dir_entries;
  for (int l = 0; l < Max_dir_entries; ++l) kd.File_tab[l].fill(Free_mark);
  kd.Blok_map.fill(0);
  kd.Blok_map[0] = kd.Blok_map[1] = 1;
  for (auto& cell : kd.Tab_fn) cell.clear();
  kd.Tab_fn[0] = No_files_text;
}

namespace {

// The file key of an entry (user, name, extension: 12 bytes) as two numbers that order as
// the bytes do: the sort then compares numbers, not bytes.
struct Keyed_entry {
  uint64_t high;  // user and name
  uint32_t low;   // extension
  int16_t entry;
  auto operator<=>(const Keyed_entry&) const = default;
};

template <class Number>
Number Big_endian(const uint8_t* bytes) {
  Number n = 0;
  for (size_t i = 0; i < sizeof(Number); ++i) n = static_cast<Number>(n << 8 | bytes[i]);
  return n;
}

}  // namespace

void For_each_file(const KD_state& kd, const std::function<void(std::span<const int16_t> entries)>& each) {
  static_assert(File_key_size == sizeof(uint64_t) + sizeof(uint32_t));
  std::array<Keyed_entry, Max_dir_entries> keyed;
  int n = 0;
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (Entry_in_use(entry))
      keyed[n++] = {Big_endian<uint64_t>(entry), Big_endian<uint32_t>(entry + 8), static_cast<int16_t>(e)};
  }
  std::sort(keyed.begin(), keyed.begin() + n);
  std::array<int16_t, Max_dir_entries> order;
  for (int i = 0; i < n;) {
    int j = i;
    for (; j < n && keyed[j].high == keyed[i].high && keyed[j].low == keyed[i].low; ++j) order[j] = keyed[j].entry;
    each(std::span<const int16_t>(order.data() + i, static_cast<size_t>(j - i)));
    i = j;
  }
}

void Blank_floppy(KD_state& kd) {
  std::fill(kd.KD_image.begin(), kd.KD_image.end(), Free_mark);
  Clear_KD(kd);
}

void Copy_system_area(KD_state& kd, const Image_bytes& from) {
  std::copy_n(from.begin(), kd.layout->system_size, kd.KD_image.begin());
}

std::optional<int32_t> BlokToAdr(const KD_state& kd, int n) {
  if (n <= 0 || n > Records_per_extent) return std::nullopt;
  const Layout& layout = *kd.layout;
  const int b = Block_number(layout, kd.Cur_blocks.data(), (n - 1) / layout.records_per_block);
  if (b == 0) return std::nullopt;
  const int32_t offset = layout.record_offset(b, (n - 1) % layout.records_per_block);
  if (offset < 0 || offset + Record_size > layout.image_size) return std::nullopt;
  return offset;
}

}  // namespace kd
