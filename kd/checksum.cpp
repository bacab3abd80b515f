// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/checksum.h"

namespace kd {
namespace {

uint8_t Checksum(const KD_state& kd, int s) {
  const uint8_t* sector = &kd.KD_image[Sector_offset(s)];
  unsigned sum = 0;
  for (int i = 0; i < Record_size; ++i) sum += sector[i];
  return static_cast<uint8_t>(sum);
}

bool Entry_right(const KD_state& kd, int s, uint8_t checksum) {
  const uint8_t* entry = &kd.KD_image[Checksum_table + 2 * s];
  return entry[0] == checksum && entry[1] == checksum;
}

}  // namespace

int32_t KS_kd(KD_state& kd) {
  int32_t count = 0;
  if (!kd.layout->checksums) return count;
  for (int s = 0; s < Sector_count; ++s) {
    const uint8_t checksum = Checksum(kd, s);
    if (Entry_right(kd, s, checksum)) continue;
    kd.KD_image[Checksum_table + 2 * s] = kd.KD_image[Checksum_table + 2 * s + 1] = checksum;
    ++count;
  }
  return count;
}

std::vector<int> Wrong_sectors(const KD_state& kd) {
  std::vector<int> wrong;
  if (!kd.layout->checksums) return wrong;
  for (int s = 0; s < Sector_count; ++s)
    if (!Entry_right(kd, s, Checksum(kd, s))) wrong.push_back(s);
  return wrong;
}

}  // namespace kd
