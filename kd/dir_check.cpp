// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/dir_check.h"

#include <algorithm>
#include <array>
#include <span>

namespace kd {
namespace {

using Kind = Dir_problem::Kind;

void Check_blocks(const KD_state& kd, std::vector<Dir_problem>& problems) {
  std::array<int, Max_blocks> owner;  // the first entry that listed each block, or -1
  owner.fill(-1);
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (!Entry_in_use(entry)) continue;
    for (int k = 0; k < Blocks_in_extent(*kd.layout); ++k) {
      const int b = Block_number(*kd.layout, entry + Blocks_byte, k);
      if (b == 0) continue;
      if (b < 2 || b >= kd.Max_blok) {
        problems.push_back({Kind::Block_outside, e, -1, b});
        continue;
      }
      if (owner[b] < 0) {
        owner[b] = e;
      } else if (Same_file_key(kd.Entry(owner[b]), entry)) {
        problems.push_back({Kind::Block_twice, e, -1, b});
      } else {
        problems.push_back({Kind::Block_shared, owner[b], e, b});
      }
    }
  }
}

// Each entry's record count and extent number, and at each file's first entry a missing
// extent 0 or a gap: told entry by entry in directory order.
void Check_extents(const KD_state& kd, std::vector<Dir_problem>& problems) {
  std::array<int16_t, Max_dir_entries> by_file;  // the entries in use, file after file
  std::array<std::span<const int16_t>, Max_dir_entries> file_of;  // each entry's file
  size_t used = 0;
  For_each_file(kd, [&](std::span<const int16_t> entries) {
    std::copy(entries.begin(), entries.end(), by_file.begin() + used);
    const std::span<const int16_t> file(by_file.data() + used, entries.size());
    for (int e : entries) file_of[e] = file;
    used += entries.size();
  });
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (!Entry_in_use(entry)) continue;
    if (entry[RC_byte] > Records_per_extent)
      problems.push_back({Kind::RC_too_big, e, -1, entry[RC_byte]});
    const int extent = Extent_number(*kd.layout, entry);
    const std::span<const int16_t> file = file_of[e];
    for (int o : file)
      if (o > e && Extent_number(*kd.layout, kd.Entry(o)) == extent)
        problems.push_back({Kind::Extent_twice, e, o, extent});
    if (file[0] != e) continue;  // each file's extents are judged once, at its first entry
    std::array<int, Max_dir_entries> extents;
    const auto end = std::transform(file.begin(), file.end(), extents.begin(),
                                    [&kd](int o) { return Extent_number(*kd.layout, kd.Entry(o)); });
    std::sort(extents.begin(), end);
    if (extents[0] != 0) {
      problems.push_back({Kind::No_first_extent, e});
      continue;
    }
    // The numbers between each extent and the next are missing, a run at a time.
    for (auto x = extents.begin(); x + 1 < end; ++x)
      if (x[1] > *x + 1) problems.push_back({Kind::Extent_missing, e, -1, *x + 1, x[1] - 1});
  }
}

}  // namespace

std::vector<Dir_problem> Check_directory(const KD_state& kd) {
  std::vector<Dir_problem> problems;
  problems.reserve(static_cast<size_t>(kd.layout->dir_entries));  // a damaged directory has many
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    if (!Entry_in_use(entry) && entry[User_byte] != Free_mark)
      problems.push_back({Kind::Bad_user, e, -1, entry[User_byte]});
  }
  Check_blocks(kd, problems);
  Check_extents(kd, problems);
  return problems;
}

}  // namespace kd
