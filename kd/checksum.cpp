// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/checksum.h"

#include <array>

namespace kd {
namespace {

// Both passes run over every sector of the image after each change: the offsets are worked
// out once, and the bytes are read through plain pointers.
const std::array<int32_t, Sector_count>& Sector_offsets() {
  static const auto offsets = [] {
    std::array<int32_t, Sector_count> table{};
    for (int s = 0; s < Sector_count; ++s) table[s] = Sector_offset(s);
    return table;
  }();
  return offsets;
}

// The sum of the sector's bytes modulo 256, summed as bytes: sixteen at a time in a vector.
uint8_t Checksum(const uint8_t* sector) {
  uint8_t sum = 0;
  for (int i = 0; i < Record_size; ++i) sum = static_cast<uint8_t>(sum + sector[i]);
  return sum;
}

// Calls each(s, checksum, table entry) for every sector s.
template <class Image, class Each>
void For_each_sector(Image* image, Each each) {
  const int32_t* offset = Sector_offsets().data();
  for (int s = 0; s < Sector_count; ++s) each(s, Checksum(image + offset[s]), image + Checksum_table + 2 * s);
}

bool Entry_right(const uint8_t* entry, uint8_t checksum) { return entry[0] == checksum && entry[1] == checksum; }

}  // namespace

int32_t KS_kd(KD_state& kd) {
  int32_t count = 0;
  if (!kd.layout->checksums) return count;
  For_each_sector(kd.KD_image.data(), [&count](int, uint8_t checksum, uint8_t* entry) {
    if (Entry_right(entry, checksum)) return;
    entry[0] = entry[1] = checksum;
    ++count;
  });
  return count;
}

uint8_t Sector_checksum(const KD_state& kd, int s) { return Checksum(&kd.KD_image[Sector_offset(s)]); }

std::vector<int> Wrong_sectors(const KD_state& kd) {
  std::vector<int> wrong;
  if (!kd.layout->checksums) return wrong;
  wrong.reserve(Sector_count);  // a damaged table is wrong everywhere
  For_each_sector(kd.KD_image.data(), [&wrong](int s, uint8_t checksum, const uint8_t* entry) {
    if (!Entry_right(entry, checksum)) wrong.push_back(s);
  });
  return wrong;
}

}  // namespace kd
