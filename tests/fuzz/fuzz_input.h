// SPDX-License-Identifier: GPL-3.0-or-later
// How fuzz input becomes an image: byte i goes to image offset (0x3E800 + i) mod 256 K, over
// a blank image, so that short inputs reach the directory and the checksum table first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kd/kd_state.h"

namespace kd::fuzz {

constexpr int32_t Directory_start = 0x3E800;

constexpr size_t Top_part = Image_size - Directory_start;  // from the directory to the end

inline void Image_from_input(KD_state& kd, const uint8_t* data, size_t size) {
  Clear_KD(kd);
  const size_t n = std::min(size, static_cast<size_t>(Image_size));
  std::copy_n(data, std::min(n, Top_part), kd.KD_image.begin() + Directory_start);
  if (n > Top_part) std::copy_n(data + Top_part, n - Top_part, kd.KD_image.begin());
}

inline void Input_from_image(const KD_state& kd, uint8_t* data) {
  std::copy_n(kd.KD_image.begin() + Directory_start, Top_part, data);
  std::copy_n(kd.KD_image.begin(), Directory_start, data + Top_part);
}

}  // namespace kd::fuzz
