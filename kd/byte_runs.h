// SPDX-License-Identifier: GPL-3.0-or-later
// What a change did to an image, as the runs of bytes it changed: enough to undo and redo
// it, without a copy of the whole image.
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kd {

struct Byte_run {
  uint32_t offset;
  std::vector<uint8_t> before, after;
};

// The runs where after differs from before (of the same size); runs closer than a few
// bytes are one, which costs less than a record each.
std::vector<Byte_run> Changed_runs(std::span<const uint8_t> before, std::span<const uint8_t> after);

// Puts the runs' after bytes (or, undoing, their before bytes) into bytes.
void Apply_runs(std::span<uint8_t> bytes, const std::vector<Byte_run>& runs, bool undoing);

// The bytes the runs hold, for the size of a history.
size_t Run_bytes(const std::vector<Byte_run>& runs);

}  // namespace kd
