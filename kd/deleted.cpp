// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/deleted.h"

#include <algorithm>

namespace kd {
namespace {

bool Is_deleted(const uint8_t* entry) {
  return entry[User_byte] == Free_mark &&
         std::any_of(entry + Name_byte, entry + EX_byte, [](uint8_t b) { return b != Free_mark; });
}

bool Lists_any(const Layout& layout, const uint8_t* entry, const std::vector<int>& blocks) {
  bool any = false;
  For_data_blocks(layout, entry, [&](int b) {
    any = any || std::find(blocks.begin(), blocks.end(), b) != blocks.end();
  });
  return any;
}

// The entries of one name, each into the first candidate it does not contradict.
std::vector<Deleted_file> Candidates(const KD_state& kd, const std::vector<int>& entries) {
  std::vector<Deleted_file> files;
  for (int e : entries) {
    const uint8_t* entry = kd.Entry(e);
    const int extent = Extent_number(*kd.layout, entry);
    auto fits = [&](const Deleted_file& f) {
      return std::find(f.extents.begin(), f.extents.end(), extent) == f.extents.end() &&
             !Lists_any(*kd.layout, entry, f.blocks);
    };
    auto file = std::find_if(files.begin(), files.end(), fits);
    if (file == files.end()) {
      files.emplace_back();
      file = files.end() - 1;
      std::copy(entry + Name_byte, entry + EX_byte, file->name.begin());
    }
    file->entries.push_back(e);
    file->extents.push_back(extent);
    For_data_blocks(*kd.layout, entry, [&](int b) { file->blocks.push_back(b); });
  }
  return files;
}

// Orders a candidate's entries by extent number, counts its records and blocks in that order.
void Put_in_extent_order(const KD_state& kd, Deleted_file& file) {
  std::vector<std::pair<int, int>> by_extent;
  for (size_t i = 0; i < file.entries.size(); ++i) by_extent.emplace_back(file.extents[i], file.entries[i]);
  std::sort(by_extent.begin(), by_extent.end());
  file.entries.clear();
  file.extents.clear();
  file.blocks.clear();
  file.records = 0;
  for (const auto& [extent, e] : by_extent) {
    file.extents.push_back(extent);
    file.entries.push_back(e);
    file.records += kd.Entry(e)[RC_byte];
    For_data_blocks(*kd.layout, kd.Entry(e), [&](int b) { file.blocks.push_back(b); });
  }
}

// How many of the files list each block, entries in use counting for every file.
std::vector<int> Claims(const KD_state& kd, const std::vector<Deleted_file>& files) {
  std::vector<int> claims(Max_blocks, 0);
  for (int e = 0; e < kd.layout->dir_entries; ++e)
    if (Entry_in_use(kd.Entry(e))) For_data_blocks(*kd.layout, kd.Entry(e), [&](int b) { claims[b] += 2; });
  for (const Deleted_file& file : files) {
    std::vector<int> once = file.blocks;
    std::sort(once.begin(), once.end());
    once.erase(std::unique(once.begin(), once.end()), once.end());
    for (int b : once) ++claims[b];
  }
  return claims;
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> Deleted_file::Records_lost(const Layout& layout) const {
  std::vector<std::pair<int32_t, int32_t>> lost;
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (std::find(overwritten.begin(), overwritten.end(), blocks[k]) == overwritten.end()) continue;
    const int32_t first = static_cast<int32_t>(k) * layout.records_per_block;
    if (first < records) lost.emplace_back(first, std::min(records, first + layout.records_per_block) - 1);
  }
  return lost;
}

std::vector<Deleted_file> Deleted_files(const KD_state& kd) {
  std::vector<std::vector<int>> names;  // the entries of each name, in directory order
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    if (!Is_deleted(kd.Entry(e))) continue;
    auto same = std::find_if(names.begin(), names.end(), [&](const std::vector<int>& n) {
      return std::equal(kd.Entry(e) + Name_byte, kd.Entry(e) + EX_byte, kd.Entry(n[0]) + Name_byte);
    });
    if (same == names.end()) names.push_back({e});
    else same->push_back(e);
  }
  std::vector<Deleted_file> files;
  for (const std::vector<int>& entries : names)
    for (Deleted_file& file : Candidates(kd, entries)) files.push_back(std::move(file));
  for (Deleted_file& file : files) Put_in_extent_order(kd, file);
  const std::vector<int> claims = Claims(kd, files);
  for (Deleted_file& file : files) {
    for (int b : file.blocks)
      if (claims[b] > 1 && std::find(file.overwritten.begin(), file.overwritten.end(), b) == file.overwritten.end())
        file.overwritten.push_back(b);
    bool gap = false;
    for (size_t i = 0; i < file.extents.size(); ++i) gap = gap || file.extents[i] != static_cast<int>(i);
    file.state = gap ? Deleted_file::State::Incomplete
                 : file.overwritten.empty() ? Deleted_file::State::Whole
                                            : Deleted_file::State::Partly_overwritten;
  }
  return files;
}

std::vector<Undelete_refusal> Undelete_refusals(const KD_state& kd, const std::vector<Deleted_file>& files,
                                                uint8_t user, bool force) {
  std::vector<Undelete_refusal> refusals;
  for (size_t i = 0; i < files.size(); ++i) {
    Slot key{};
    key[User_byte] = user;
    std::copy(files[i].name.begin(), files[i].name.end(), key.begin() + Name_byte);
    const bool twice = std::any_of(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i),
                                   [&](const Deleted_file& other) { return other.name == files[i].name; });
    if (twice || Listed_slot(kd, key) >= 0) refusals.push_back(Undelete_refusal::Name_taken);
    else if (files[i].state == Deleted_file::State::Incomplete) refusals.push_back(Undelete_refusal::Incomplete);
    else if (files[i].state == Deleted_file::State::Partly_overwritten && !force)
      refusals.push_back(Undelete_refusal::Overwritten);
    else refusals.push_back(Undelete_refusal::None);
  }
  return refusals;
}

void Undelete(KD_state& kd, const std::vector<Deleted_file>& files, uint8_t user) {
  for (const Deleted_file& file : files)
    for (int e : file.entries) kd.Entry(e)[User_byte] = user;
  Refresh_after_change(kd);
}

}  // namespace kd
