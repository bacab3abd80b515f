// SPDX-License-Identifier: GPL-3.0-or-later
// How fuzz input becomes an image, over a blank one of the state's layout, so that short
// inputs reach the directory (and the checksum table) first: on a quasi-disk byte i goes to
// offset (0x3E800 + i) mod 256 K, on a floppy to 0xA000 + i. The targets take each input
// as both.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kd/kd_state.h"

namespace kd::fuzz {

constexpr int32_t Directory_start = 0x3E800;

constexpr size_t Top_part = Image_size - Directory_start;  // from the directory to the end

inline void Image_from_input(KD_state& kd, const uint8_t* data, size_t size) {
  Clear_KD(kd);
  if (!kd.layout->checksums) {
    const size_t room = kd.KD_image.size() - static_cast<size_t>(kd.layout->system_size);
    std::copy_n(data, std::min(size, room), kd.KD_image.begin() + kd.layout->system_size);
    return;
  }
  const size_t n = std::min(size, static_cast<size_t>(Image_size));
  std::copy_n(data, std::min(n, Top_part), kd.KD_image.begin() + Directory_start);
  if (n > Top_part) std::copy_n(data + Top_part, n - Top_part, kd.KD_image.begin());
}

// The input that gives the image; as many bytes as the image has (from 0xA000 on a floppy).
inline std::vector<uint8_t> Input_from_image(const KD_state& kd) {
  if (!kd.layout->checksums)
    return {kd.KD_image.begin() + kd.layout->system_size, kd.KD_image.end()};
  std::vector<uint8_t> input(Image_size);
  uint8_t* data = input.data();
  std::copy_n(kd.KD_image.begin() + Directory_start, Top_part, data);
  std::copy_n(kd.KD_image.begin(), Directory_start, data + Top_part);
  return input;
}

// Runs f on a state of each layout, kept from input to input.
template <class F>
void On_both_layouts(F f) {
  static const auto quasi_disk = std::make_unique<KD_state>(Quasi_disk);
  static const auto floppy = std::make_unique<KD_state>(Floppy_80);
  f(*quasi_disk);
  f(*floppy);
}

}  // namespace kd::fuzz
