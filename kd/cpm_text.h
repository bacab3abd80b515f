// SPDX-License-Identifier: GPL-3.0-or-later
// Text files between the host (lines end in LF) and CP/M (lines end in CR LF, the text
// ends at ^Z, the last record is filled up).
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <vector>

namespace kd {

constexpr uint8_t End_of_text = 0x1A;  // ^Z

// Every LF not preceded by CR becomes CR LF, and one ^Z ends the text.
std::vector<uint8_t> To_cpm_text(const std::vector<uint8_t>& host);

// The text before the first ^Z, with every CR LF made LF; without a ^Z, the zero bytes
// that fill up the last record of 128 bytes are no text either.
std::vector<uint8_t> From_cpm_text(const std::vector<uint8_t>& cpm);

}  // namespace kd
