// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/dir_repair.h"

#include <algorithm>
#include <cstdio>

#include "kd/directory.h"

namespace kd {
namespace {

using Kind = Dir_problem::Kind;
using Action = Repair::Action;

Slot Key_of(const uint8_t* entry) {
  Slot key{};
  std::copy_n(entry, File_key_size, key.begin());
  return key;
}

bool Same_problem(const Dir_problem& a, const Dir_problem& b) {
  return a.kind == b.kind && a.entry == b.entry && a.other == b.other && a.value == b.value &&
         a.last == b.last;
}

// The first index of an entry's block numbers, but skip, that lists block; or -1.
int First_index(const Layout& layout, const uint8_t* entry, int block, int skip = -1) {
  for (int k = 0; k < Blocks_in_extent(layout); ++k)
    if (k != skip && Block_number(layout, entry + Blocks_byte, k) == block) return k;
  return -1;
}

// The records of an entry from the first one of its k-th block on.
int32_t Records_from(const Layout& layout, const uint8_t* entry, int k) {
  return std::max(0, entry[RC_byte] - k * layout.records_per_block);
}

// The first listing of block among the entries of entry e's file: entry and index.
std::pair<int, int> First_listing_in_file(const KD_state& kd, int e, int block) {
  for (int f = 0; f < kd.layout->dir_entries; ++f)
    if (Same_file_key(kd.Entry(f), kd.Entry(e)))
      if (const int k = First_index(*kd.layout, kd.Entry(f), block); k >= 0) return {f, k};
  return {-1, -1};
}

// Works the plan out on a copy of the directory, each repair on the entries as the repairs
// before it leave them, so that applying the changes in order gives the same directory.
class Planner {
 public:
  Planner(const KD_state& kd, const Repair_options& options)
      : scratch_(kd), options_(options), slots_(Listed_slots_of_entries(kd)) {}

  // The repairs of the problems the check finds on start, of user bytes or of the rest.
  void Plan_stage(const KD_state& start, bool users) {
    start_ = &start;
    std::vector<Dir_problem> problems = Check_directory(start);
    std::erase_if(problems,
                  [users](const Dir_problem& p) { return (p.kind == Kind::Bad_user) != users; });
    // A count cut to 128 first: a block dropped later cuts it on from there.
    std::stable_partition(problems.begin(), problems.end(),
                          [](const Dir_problem& p) { return p.kind == Kind::RC_too_big; });
    for (const Dir_problem& p : problems) {
      const bool told = std::any_of(plan_.begin(), plan_.end(),
                                    [&p](const Repair& r) { return Same_problem(r.problem, p); });
      if (!told) plan_.push_back(Repair_of(p));
    }
  }

  const KD_state& Scratch() const { return scratch_; }
  std::vector<Repair> Plan() && { return std::move(plan_); }

 private:
  Repair Repair_of(const Dir_problem& p);
  void Repair_user(Repair& r);
  void Repair_shared(Repair& r);
  void Cut_records(Repair& r);
  void Part_twice(Repair& r);
  void Make_lost(Repair& r, const std::vector<int>& entries);
  Repair_file Dropped(Repair& r, int e, int block, int kept_index);
  // The file of entry e as the check found it.
  Repair_file File_of(int e) const { return {Key_of(start_->Entry(e)), slots_[e]}; }
  bool Is_kept(const uint8_t* entry) const;
  int Kept_claimants(int block) const;
  Slot Free_lost_key() const;
  std::vector<int> Entries_of_file(const Slot& key) const;
  void Note_change(Repair& r, int e);

  const KD_state* start_ = nullptr;  // the stage's directory, where its problems were found
  KD_state scratch_;
  const Repair_options& options_;
  const std::array<int16_t, Max_dir_entries> slots_;
  std::vector<Repair> plan_;
};

Repair Planner::Repair_of(const Dir_problem& p) {
  Repair r{.problem = p};
  switch (p.kind) {
    case Kind::Bad_user:
      Repair_user(r);
      break;
    case Kind::Block_outside:
      r.files = {Dropped(r, p.entry, p.value, -1)};
      break;
    case Kind::Block_twice: {
      // The file's first listing stays, as the check counts it.
      const auto [f, k] = First_listing_in_file(*start_, p.entry, p.value);
      r.files = {Dropped(r, p.entry, p.value, f == p.entry ? k : -1)};
      break;
    }
    case Kind::Block_shared:
      Repair_shared(r);
      break;
    case Kind::RC_too_big:
      Cut_records(r);
      break;
    case Kind::Extent_twice:
      Part_twice(r);
      break;
    case Kind::No_first_extent:
      r.files = {File_of(p.entry)};
      Make_lost(r, Entries_of_file(r.files[0].key));
      break;
    case Kind::Extent_missing:
      r.files = {File_of(p.entry)};
      break;
  }
  return r;
}

// Another system's user area moves where the options say; an entry of no block, which holds
// nothing to lose, is freed; any other is kept.
void Planner::Repair_user(Repair& r) {
  const int e = r.problem.entry, byte = r.problem.value;
  uint8_t* entry = scratch_.Entry(e);
  r.files = {File_of(e)};
  const std::optional<uint8_t> to = options_.users_16_31_to;
  if (to && *to < 16 && byte >= 16 && byte < 32) {
    entry[User_byte] = *to;
    r.action = Action::Move_user;
    r.new_key = Key_of(entry);
  } else if (std::all_of(entry + Blocks_byte, entry + Entry_size,
                         [](uint8_t b) { return b == 0; })) {
    entry[User_byte] = Free_mark;
    r.action = Action::Free_entry;
  } else {
    return;
  }
  r.files[0].changed = true;
  Note_change(r, e);
}

// A shared block goes to the one kept file that claims it; the files of the problem that
// would lose it, and how much, are told either way.
void Planner::Repair_shared(Repair& r) {
  const int block = r.problem.value;
  const bool mend = Kept_claimants(block) == 1;
  for (const int e : {r.problem.entry, r.problem.other}) {
    if (mend && !Is_kept(start_->Entry(e))) {
      r.files.push_back(Dropped(r, e, block, -1));
      continue;
    }
    Repair_file file = File_of(e);
    const uint8_t* entry = scratch_.Entry(e);
    if (const int k = First_index(*scratch_.layout, entry, block); !mend && k >= 0)
      file.records_lost = Records_from(*scratch_.layout, entry, k);
    r.files.push_back(file);
  }
  r.action = mend ? Action::Drop_block : Action::Report_only;
}

void Planner::Cut_records(Repair& r) {
  const int e = r.problem.entry;
  uint8_t* entry = scratch_.Entry(e);
  r.files = {File_of(e)};
  r.files[0].records_lost = entry[RC_byte] - Records_per_extent;
  r.files[0].changed = true;
  entry[RC_byte] = Records_per_extent;
  r.action = Action::Cut_records;
  Note_change(r, e);
}

// The later of two entries of one extent number becomes a file of its own, unless a repair
// before already parted them (an extent number three times).
void Planner::Part_twice(Repair& r) {
  const uint8_t* entry = scratch_.Entry(r.problem.entry);
  const uint8_t* other = scratch_.Entry(r.problem.other);
  r.files = {File_of(r.problem.entry)};
  if (Same_file_key(entry, other) &&
      Extent_number(*scratch_.layout, entry) == Extent_number(*scratch_.layout, other)) {
    Make_lost(r, {r.problem.other});
  } else {
    r.action = Action::Make_lost_file;
    r.new_key = Key_of(other);
  }
}

// The entries become a file of their own under the next free LOST name, their extents
// numbered from 0 in the order they had.
void Planner::Make_lost(Repair& r, const std::vector<int>& entries) {
  const Layout& layout = *scratch_.layout;
  r.action = Action::Make_lost_file;
  r.new_key = Free_lost_key();
  int lowest = Extent_number(layout, scratch_.Entry(entries[0]));
  for (int e : entries) lowest = std::min(lowest, Extent_number(layout, scratch_.Entry(e)));
  for (int e : entries) {
    uint8_t* entry = scratch_.Entry(e);
    Set_extent_number(layout, entry, Extent_number(layout, entry) - lowest);
    std::copy_n(r.new_key.begin(), File_key_size, entry);
    Note_change(r, e);
  }
  r.files[0].changed = true;
}

// Every listing of block in entry e but kept_index goes; the record count is cut at the first.
// The repair's action is Drop_block.
Repair_file Planner::Dropped(Repair& r, int e, int block, int kept_index) {
  const Layout& layout = *scratch_.layout;
  r.action = Action::Drop_block;
  Repair_file file = File_of(e);
  uint8_t* entry = scratch_.Entry(e);
  const int first = First_index(layout, entry, block, kept_index);
  if (first < 0) return file;  // a repair before took it already
  for (int k = first; k >= 0; k = First_index(layout, entry, block, kept_index))
    Set_block_number(layout, entry + Blocks_byte, k, 0);
  file.records_lost = Records_from(layout, entry, first);
  entry[RC_byte] = static_cast<uint8_t>(entry[RC_byte] - file.records_lost);
  file.changed = true;
  Note_change(r, e);
  return file;
}

bool Planner::Is_kept(const uint8_t* entry) const {
  return std::any_of(options_.keep.begin(), options_.keep.end(),
                     [entry](const Slot& key) { return Same_file_key(key.data(), entry); });
}

// How many kept files, each counted once, claim block.
int Planner::Kept_claimants(int block) const {
  const KD_state& start = *start_;
  int count = 0;
  const auto& keep = options_.keep;
  for (auto key = keep.begin(); key != keep.end(); ++key) {
    const auto same = [&key](const Slot& before) {
      return Same_file_key(before.data(), key->data());
    };
    if (std::any_of(keep.begin(), key, same)) continue;
    bool claims = false;
    for (int e = 0; e < start.layout->dir_entries; ++e)
      if (Entry_in_use(start.Entry(e)) && Same_file_key(start.Entry(e), key->data()))
        claims = claims || First_index(*start.layout, start.Entry(e), block) >= 0;
    count += claims;
  }
  return count;
}

// 0:LOST0001.$$$, or the next number that no file in use has.
Slot Planner::Free_lost_key() const {
  for (int n = 1;; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "LOST%04d$$$", n);
    Slot key{};
    std::copy_n(name, EX_byte - Name_byte, key.begin() + Name_byte);
    if (Entries_of_file(key).empty()) return key;
  }
}

// The entries of a file key (of a user 0..15: in use), in directory order.
std::vector<int> Planner::Entries_of_file(const Slot& key) const {
  std::vector<int> entries;
  for (int e = 0; e < scratch_.layout->dir_entries; ++e)
    if (Same_file_key(scratch_.Entry(e), key.data())) entries.push_back(e);
  return entries;
}

void Planner::Note_change(Repair& r, int e) {
  Entry_change change{e, {}};
  std::copy_n(scratch_.Entry(e), Entry_size, change.bytes.begin());
  r.changes.push_back(change);
}

}  // namespace

std::vector<Repair> Plan_repairs(const KD_state& kd, const Repair_options& options) {
  Planner planner(kd, options);
  planner.Plan_stage(kd, true);
  const KD_state moved = planner.Scratch();  // the entries of user areas 16..31 among the rest
  planner.Plan_stage(moved, false);
  return std::move(planner).Plan();
}

bool Apply_repairs(KD_state& kd, const std::vector<Repair>& plan) {
  bool changed = false;
  for (const Repair& r : plan)
    for (const Entry_change& change : r.changes) {
      std::copy(change.bytes.begin(), change.bytes.end(), kd.Entry(change.entry));
      changed = true;
    }
  if (changed) Refresh_after_change(kd);
  return changed;
}

}  // namespace kd
