// SPDX-License-Identifier: GPL-3.0-or-later
// Repairs of what the directory check finds, as data before they are writes: a plan of one
// repair per problem, each saying what it changes (or that it only reports), which a dry run
// prints and which is applied in one step. A repair loses no record the user did not ask to
// lose: where a guess would be needed (a block two files claim, an entry of another system's
// user area), it changes nothing unless an option says how.
// No historical names: all ours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kd/dir_check.h"
#include "kd/kd_state.h"

namespace kd {

struct Repair_options {
  // The user area (0..15) that takes entries of user bytes 16..31, which may be another
  // system's user areas; without it they are reported and kept.
  std::optional<uint8_t> users_16_31_to{};
  // The files (by file key) that keep a block they share: every other file claiming it loses
  // it. A block that no kept file, or two of them, claim stays as it is and is reported.
  std::vector<Slot> keep{};
};

// A file a repair concerns.
struct Repair_file {
  Slot key{};                // its file key (bytes 0..11) as the check found it; the rest 0
  int slot = -1;             // its listed slot in the state planned for, or -1: not listed
  int32_t records_lost = 0;  // records the repair cuts from it; an unmended shared block: would cut
  bool changed = false;      // the repair changes its entries (a shared block: this one loses it)
};

// A directory entry as a repair leaves it.
struct Entry_change {
  int entry;  // directory order
  std::array<uint8_t, Entry_size> bytes;
};

struct Repair {
  enum class Action {
    Report_only,     // nothing changes: a shared block without its keeper, another system's
                     // user area, a missing extent (the file reads up to the gap)
    Free_entry,      // an entry of a bad user byte that lists no block: user byte 0xE5
    Move_user,       // user byte 16..31 to new_key's user
    Drop_block,      // the problem's block (value) goes from the entry (or the shared block
                     // from the losers), the record count cut at its first record
    Cut_records,     // a record count above 128 cut to 128
    Make_lost_file,  // the entries become new_key's (0:LOSTnnnn.$$$), the lowest extent as 0
  };
  Dir_problem problem;  // its kind, entries and block (value) as the check found them
  Action action = Action::Report_only;
  std::vector<Repair_file> files{};     // a shared block: the problem's entry's file, then other's
  Slot new_key{};                       // Move_user and Make_lost_file: the key the entries take
  std::vector<Entry_change> changes{};  // the entries as Apply_repairs writes them, in order

  bool Applied() const { return action != Action::Report_only; }
};

// One repair per problem Check_directory finds (one for a problem told twice alike: a bad
// block listed twice in an entry), in the order they are applied: user bytes first, then what
// the check finds on the entries as those leave them, record counts above 128 first; so the
// entries moved out of user areas 16..31 are repaired with the rest. A problem that a repair
// before it already mended (an extent number three times) keeps its repair, without changes.
// Changes nothing.
std::vector<Repair> Plan_repairs(const KD_state& kd, const Repair_options& options);

// Writes the changes of a plan of this state, unchanged since, all at once, then rescans and
// recomputes the checksum table (Refresh_after_change). Returns whether it changed anything;
// a plan that only reports leaves the state as it is.
bool Apply_repairs(KD_state& kd, const std::vector<Repair>& plan);

}  // namespace kd
