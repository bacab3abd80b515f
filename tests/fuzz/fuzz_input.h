// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: the check of an invariant, and how fuzz input becomes an
// image, over a blank one of the state's layout, so that short inputs reach the directory
// (and the checksum table) first: on a quasi-disk byte i goes to offset (0x3E800 + i) mod
// 256 K, on a floppy to 0xA000 + i. The targets take each input as both.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kd/kd_state.h"

namespace kd::fuzz {

// A broken invariant stops the target, which libFuzzer reports as a finding.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr int32_t Directory_start = 0x3E800;

constexpr size_t Top_part = Image_size - Directory_start;  // from the directory to the end

// Where an input of the given size lies in an image of the layout: one or two ranges.
struct Range {
  size_t offset, length;
};
inline std::array<Range, 2> Input_ranges(const Layout& layout, size_t size) {
  if (layout.is_floppy) {
    const auto room = static_cast<size_t>(layout.image_size - layout.system_size);
    return {{{static_cast<size_t>(layout.system_size), std::min(size, room)}, {0, 0}}};
  }
  const size_t n = std::min(size, static_cast<size_t>(Image_size));
  return {{{Directory_start, std::min(n, Top_part)}, {0, n > Top_part ? n - Top_part : 0}}};
}

inline void Put_input(KD_state& kd, const uint8_t* data, size_t size) {
  for (const Range& r : Input_ranges(*kd.layout, size)) {
    std::copy_n(data, r.length, kd.KD_image.begin() + static_cast<std::ptrdiff_t>(r.offset));
    data += r.length;
  }
}

inline void Image_from_input(KD_state& kd, const uint8_t* data, size_t size) {
  Clear_KD(kd);
  Put_input(kd, data, size);
}

// The input that gives the image; as many bytes as the image has (from 0xA000 on a floppy).
inline std::vector<uint8_t> Input_from_image(const KD_state& kd) {
  std::vector<uint8_t> input;
  for (const Range& r : Input_ranges(*kd.layout, kd.KD_image.size())) {
    const auto from = kd.KD_image.begin() + static_cast<std::ptrdiff_t>(r.offset);
    input.insert(input.end(), from, from + static_cast<std::ptrdiff_t>(r.length));
  }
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

// A state of each layout for a target that writes no byte of the image but the checksum
// table (which lies in the part an input's first bytes cover): each input takes the last
// one's place, and the blank goes back only under the last input and the table, where
// Clear_KD would blank the whole image (800 K on a floppy) for each input.
class Reused_states {
 public:
  Reused_states() {
    for (Kept& k : kept_) {
      Clear_KD(*k.kd);
      k.blank = k.kd->KD_image;
    }
  }

  template <class F>
  void On_both_layouts(const uint8_t* data, size_t size, F f) {
    for (Kept& k : kept_) {
      for (const Range& r : Input_ranges(*k.kd->layout, std::max(k.last_size, Top_part)))
        std::copy_n(k.blank.begin() + static_cast<std::ptrdiff_t>(r.offset), r.length,
                    k.kd->KD_image.begin() + static_cast<std::ptrdiff_t>(r.offset));
      Put_input(*k.kd, data, size);
      k.last_size = size;
      f(*k.kd);
    }
  }

 private:
  struct Kept {
    std::unique_ptr<KD_state> kd;
    Image_bytes blank;
    size_t last_size = 0;
  };
  Kept kept_[2] = {{std::make_unique<KD_state>(Quasi_disk), {}},
                   {std::make_unique<KD_state>(Floppy_80), {}}};
};

}  // namespace kd::fuzz
