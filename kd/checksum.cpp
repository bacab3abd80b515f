// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/checksum.h"

namespace kd {

int32_t KS_kd(KD_state& kd) {
  int32_t count = 0;
  for (int s = 0; s < Sector_count; ++s) {
    const uint8_t* sector = &kd.KD_image[Sector_offset(s)];
    unsigned sum = 0;
    for (int i = 0; i < Record_size; ++i) sum += sector[i];
    const auto checksum = static_cast<uint8_t>(sum);
    uint8_t* entry = &kd.KD_image[Checksum_table + 2 * s];
    if (entry[0] != checksum || entry[1] != checksum) {
      entry[0] = entry[1] = checksum;
      ++count;
    }
  }
  return count;
}

}  // namespace kd
