// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/byte_runs.h"

#include <algorithm>

namespace kd {

// Records how two byte arrays differ, so that the change can be replayed in either direction.
// Changed_runs scans forward and closes a run once 32 equal bytes follow it. Apply_runs writes one
// side of each run back at its offset, and Run_bytes adds up the memory they take.
std::vector<Byte_run> Changed_runs(std::span<const uint8_t> before, std::span<const uint8_t> after) {
  constexpr size_t Gap = 32;  // equal bytes a run swallows rather than starting another
  std::vector<Byte_run> runs;
  const size_t n = std::min(before.size(), after.size());
  for (size_t i = 0; i < n;) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    size_t end = i + 1, equal = 0;  // the run ends after Gap equal bytes
    for (size_t j = end; j < n && equal < Gap; ++j) {
      if (before[j] == after[j]) {
        ++equal;
      } else {
        equal = 0;
        // The run ends just after its last differing byte: differences at 10, 20 and 100 give the
        // runs 10..20 and 100..100.
        end = j + 1;
      }
    }
    runs.push_back({static_cast<uint32_t>(i), {before.begin() + i, before.begin() + end},
                    {after.begin() + i, after.begin() + end}});
    i = end;
  }
  return runs;
}

void Apply_runs(std::span<uint8_t> bytes, const std::vector<Byte_run>& runs, bool undoing) {
  for (const Byte_run& run : runs) {
    const std::vector<uint8_t>& from = undoing ? run.before : run.after;
    std::copy(from.begin(), from.end(), bytes.begin() + run.offset);
  }
}

size_t Run_bytes(const std::vector<Byte_run>& runs) {
  // Capacities rather than sizes, since reserved room takes memory too.
  size_t total = sizeof(Byte_run) * runs.capacity();
  for (const Byte_run& run : runs) total += run.before.capacity() + run.after.capacity();
  return total;
}

}  // namespace kd
