// SPDX-License-Identifier: GPL-3.0-or-later
// Text files between the host (lines end in LF) and CP/M (lines end in CR LF, the text
// ends at ^Z, the last record is filled up).
// No historical names: all ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kd {

constexpr uint8_t End_of_text = 0x1A;  // ^Z

// Every LF not preceded by CR becomes CR LF, and one ^Z ends the text.
std::vector<uint8_t> To_cpm_text(const std::vector<uint8_t>& host);

// Where the text in a file's records ends: at the first ^Z, or without one before the zero
// bytes at the end of the last record of 128 (what a file is filled up with).
size_t Text_length(std::span<const uint8_t> cpm);

// The text before Text_length, with every CR LF made LF.
std::vector<uint8_t> From_cpm_text(const std::vector<uint8_t>& cpm);

}  // namespace kd
