// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/kd_state.h"

#include <algorithm>

namespace kd {

void Clear_KD(KD_state& kd) {
  auto& img = kd.KD_image;
  std::fill(img.begin(), img.begin() + Checksum_table, Free_mark);
  // 0x80 is the checksum of a record of 128 bytes of 0xE5.
  std::fill(img.begin() + Checksum_table, img.begin() + Checksum_table + 2 * Sector_count, 0x80);
  std::fill(img.begin() + Checksum_table + 2 * Sector_count, img.end(), 0x00);
  kd.KD_changed = 1;
  kd.Total_K = 234;
  kd.Max_blok = 236;
  kd.Free_K = kd.Total_K;
  kd.Free_dir = Dir_entries;
  for (int l = 0; l < Dir_entries; ++l) kd.File_tab[l].fill(Free_mark);
  std::fill(kd.Blok_map.begin(), kd.Blok_map.begin() + 241, 0);
  kd.Blok_map[0] = kd.Blok_map[1] = 1;
  for (auto& cell : kd.Tab_fn) cell.clear();
  kd.Tab_fn[0] = No_files_text;
}

std::optional<int32_t> BlokToAdr(const KD_state& kd, int n) {
  if (n <= 0 || n > Records_per_extent) return std::nullopt;
  const int b = kd.Cur_blocks[(n - 1) / Records_per_block];
  const int r = (n - 1) % Records_per_block;
  if (b == 0) return std::nullopt;
  const int32_t offset = (b < 4 ? 0x3EF80 : 0x3AF80) - 1024 * b - 128 * r;
  if (offset < 0) return std::nullopt;
  return offset;
}

}  // namespace kd
