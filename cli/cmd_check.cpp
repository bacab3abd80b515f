// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/checksum.h"
#include "kd/dir_check.h"
#include "kd/dir_repair.h"

namespace kdtool {
namespace {

// The file of directory entry e, for messages.
std::string Entry_name(const kd::KD_state& kd, int e, kd::Code_page page) {
  kd::Slot key;
  std::copy_n(kd.Entry(e), kd::Slot_size, key.begin());
  return Name_text(key, page);
}

// What is wrong, without the entries it was found in: problems of many entries that read
// alike are one line.
std::string Problem_text(const kd::KD_state& kd, const kd::Dir_problem& p, kd::Code_page page) {
  using Kind = kd::Dir_problem::Kind;
  const std::string name = Entry_name(kd, p.entry, page);
  const std::string value = std::to_string(p.value);
  switch (p.kind) {
    case Kind::Block_outside:
      return "block " + value + " of " + name + " is outside the data blocks 2.." +
             std::to_string(kd.Max_blok - 1);
    case Kind::Block_shared:
      return "block " + value + " is claimed by " + name + " and " + Entry_name(kd, p.other, page);
    case Kind::Block_twice:
      return "block " + value + " is listed twice in " + name;
    case Kind::RC_too_big:
      return name + " has an extent of " + value + " records (at most 128)";
    case Kind::Extent_missing:
      if (p.last > p.value) return name + " has no extents " + value + ".." + std::to_string(p.last) + " but a later one";
      return name + " has no extent " + value + " but a later one";
    case Kind::No_first_extent:
      return name + " has extents but no extent 0";
    case Kind::Extent_twice:
      return name + " has extent " + value + " twice";
    case Kind::Bad_user:
      break;
  }
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", p.value);
  return std::string("user byte ") + byte +
         " is neither a user number nor free (the listing passes over it)";
}

// Problems with the same text share one of these. count is the number of problems, while entries
// holds the distinct directory entries they involve, so one block shared by two files gives a
// count of 1 with two entries.
struct Problem_line {
  std::string text;
  int count = 0;
  std::set<int> entries;
};

// Needs at least one entry in the line, which Directory_text ensures by inserting p.entry for each
// problem. A repeated problem gives just its lowest and highest entry: 5 problems in entries 3, 7
// and 9 read "5 times, entries 3..9", though the entries between need not be affected.
std::string Entries_text(const Problem_line& line) {
  const auto number = [](int e) { return std::to_string(e); };
  if (line.count > 1)
    return std::to_string(line.count) + " times, entries " + number(*line.entries.begin()) + ".." +
           number(*line.entries.rbegin());
  if (line.entries.size() == 1) return "entry " + number(*line.entries.begin());
  // A line with a count of 1 holds at most two entries, p.entry and p.other, so the first and last
  // are the complete list.
  return "entries " + number(*line.entries.begin()) + ", " + number(*line.entries.rbegin());
}

std::string Directory_text(const kd::KD_state& kd, const std::vector<kd::Dir_problem>& problems,
                           kd::Code_page page) {
  if (problems.empty()) return "directory: ok\n";
  std::vector<Problem_line> lines;  // in the order first found
  std::unordered_map<std::string, size_t> line_of_text;  // a damaged directory has thousands
  for (const auto& p : problems) {
    const std::string text = Problem_text(kd, p, page);
    const auto [at, is_new] = line_of_text.try_emplace(text, lines.size());
    if (is_new) lines.push_back(Problem_line{text, 0, {}});
    Problem_line& line = lines[at->second];
    ++line.count;
    line.entries.insert(p.entry);
    if (p.other >= 0) line.entries.insert(p.other);
  }
  std::string text;
  for (const auto& line : lines) text += "directory: " + Entries_text(line) + ": " + line.text + "\n";
  return text;
}

// "3 sectors wrong: sectors 12, 13, 400 (files 0:GAME.COM)", at most 20 sectors named.
std::string Wrong_text(const kd::KD_state& kd, const std::vector<int>& wrong, kd::Code_page page) {
  constexpr size_t Shown = 20;
  std::string text = Count_text(wrong.size(), "sector") + " wrong: " +
                     (wrong.size() == 1 ? "sector " : "sectors ");
  for (size_t i = 0; i < wrong.size() && i < Shown; ++i)
    text += (i ? ", " : "") + std::to_string(wrong[i]);
  if (wrong.size() > Shown) text += " \u2026 and " + std::to_string(wrong.size() - Shown) + " more";
  return text + Files_of_sectors(kd, wrong, page);
}

// What mending the wrong sectors' checksums did or would do: they are made to match whatever
// their data holds, which mends nothing of the data. rewritten: the run rewrites the table
// (--repair, or a directory repaired); done: it did.
std::string Rewrite_text(const kd::KD_state& kd, const std::vector<int>& wrong, bool rewritten,
                         bool done, kd::Code_page page) {
  const std::string what = done        ? "checksum table rewritten for "
                           : rewritten ? "the checksum table would be rewritten for "
                                       : "--repair would rewrite the checksum table for ";
  return what + Count_text(wrong.size(), "sector") + Files_of_sectors(kd, wrong, page) + ": " +
         (wrong.size() == 1 ? "its" : "their") + " data may still be damaged";
}

// What a check does beside looking: --repair mends the checksums, --repair-dir the
// directory with its options; --dry-run says the same and changes nothing.
struct Mending {
  bool checksums = false, directory = false, dry_run = false;
};

// Why a repair changes nothing, and what an option would do.
std::string Unmended_text(const kd::Repair& r, kd::Code_page page) {
  using Kind = kd::Dir_problem::Kind;
  const std::string name = Name_text(r.files[0].key, page);
  switch (r.problem.kind) {
    case Kind::Block_shared:
      return "--keep NAME gives block " + std::to_string(r.problem.value) + " to one of them (" +
             name + " would lose " + Count_text(r.files[0].records_lost, "record") + ", " +
             Name_text(r.files[1].key, page) + " " + std::to_string(r.files[1].records_lost) + ")";
    case Kind::Bad_user:
      if (r.problem.value >= 16 && r.problem.value < 32)
        return "it may be another system's user area (--users-16-31-to U moves it there)";
      return "the entry lists blocks, and no repair guesses whose they are";
    case Kind::Extent_missing:
      return name + " reads up to the missing extent";
    default:
      return "no repair is known for it";
  }
}

// A shared block given to its keeper, or a block dropped from a file that lists it wrongly.
std::string Drop_text(const kd::Repair& r, kd::Code_page page) {
  using Kind = kd::Dir_problem::Kind;
  const auto cut = [](const kd::Repair_file& f) {
    return f.records_lost > 0 ? " (" + Count_text(f.records_lost, "record") + " cut)"
                              : std::string();
  };
  const std::string block = "block " + std::to_string(r.problem.value);
  const kd::Repair_file& first = r.files[0];
  if (r.problem.kind == Kind::Block_outside)
    return Name_text(first.key, page) + " loses " + block + cut(first);
  if (r.problem.kind == Kind::Block_twice)
    return Name_text(first.key, page) + " keeps " + block + " once" + cut(first);
  std::string keeper, losers;
  for (const kd::Repair_file& f : r.files)
    if (f.changed)
      losers += "; " + Name_text(f.key, page) + " loses it" + cut(f);
    else
      keeper = Name_text(f.key, page);
  return block + " stays with " + keeper + losers;
}

std::string Repair_text(const kd::Repair& r, kd::Code_page page) {
  using Action = kd::Repair::Action;
  const std::string name = Name_text(r.files[0].key, page), new_name = Name_text(r.new_key, page);
  switch (r.action) {
    case Action::Free_entry:
      return "the entry is freed: it lists no block";
    case Action::Move_user:
      return name + " moves to " + new_name;
    case Action::Drop_block:
      return Drop_text(r, page);
    case Action::Cut_records:
      return name + ": the extent is cut to 128 records (" +
             Count_text(r.files[0].records_lost, "record") + " cut)";
    case Action::Make_lost_file:
      if (r.problem.kind == kd::Dir_problem::Kind::Extent_twice)
        return "the second extent " + std::to_string(r.problem.value) + " of " + name +
               " becomes " + new_name;
      return "the extents of " + name + " become " + new_name + ", numbered from 0";
    case Action::Report_only:
      break;
  }
  return "nothing changed: " + Unmended_text(r, page);
}

// The plan's lines, one per repair, and what it leaves: "directory: 2 repairs made; the
// directory is sound".
std::string Plan_text(const std::vector<kd::Repair>& plan, size_t left, bool dry_run,
                      kd::Code_page page) {
  std::string text;
  size_t applied = 0;
  for (const kd::Repair& r : plan) {
    Problem_line line{"", 1, {r.problem.entry}};
    if (r.problem.other >= 0) line.entries.insert(r.problem.other);
    text += "repair: " + Entries_text(line) + ": " + Repair_text(r, page) + "\n";
    applied += r.Applied();
  }
  const std::string repairs = Count_text(applied, "repair");
  if (dry_run)
    return text + "directory: " + repairs + " planned, nothing changed (--dry-run); " +
           (left == 0 ? "the directory would be sound"
                      : Count_text(left, "problem") + " would be left") +
           "\n";
  return text + "directory: " + repairs + " made; " +
         (left == 0 ? "the directory is sound" : Count_text(left, "problem") + " left") + "\n";
}

// The keys --keep names on this disk (every file each name matches).
kd::Repair_options Options_of(const kd::KD_state& kd, const Args& args) {
  kd::Repair_options options;
  if (args.users_16_31_to >= 0) options.users_16_31_to = static_cast<uint8_t>(args.users_16_31_to);
  for (const std::string& name : args.keep)
    for (int slot : Find_files(kd, name, args.names)) options.keep.push_back(kd.File_tab[slot]);
  return options;
}

// One disk's lines of check: its checksums, its directory, what mending does or would do to
// them; sound turns false on what fails the check once mended. A directory repair that
// changes something leaves the state it makes in repaired.
std::string Check_text(const kd::KD_state& kd, const Mending& mending, const Args& args,
                       bool& sound, std::unique_ptr<kd::KD_state>& repaired) {
  const kd::Code_page page = args.names;
  repaired.reset();  // a dry run's of the disk before
  const std::vector<int> wrong = kd::Wrong_sectors(kd);
  const auto problems = kd::Check_directory(kd);
  std::string text;
  if (kd.layout->checksums)
    text += "checksums: " + (wrong.empty() ? "ok" : Wrong_text(kd, wrong, page)) + "\n";
  else if (mending.checksums)
    text += "checksums: none on a floppy, nothing to repair\n";
  text += Directory_text(kd, problems, page);
  bool rewritten = mending.checksums;  // every change of the directory rewrites the table too
  size_t left = problems.size();
  // A --keep that names no file is refused on a sound directory too.
  const kd::Repair_options options =
      mending.directory ? Options_of(kd, args) : kd::Repair_options{};
  if (mending.directory && !problems.empty()) {
    const auto plan = kd::Plan_repairs(kd, options);
    auto after = std::make_unique<kd::KD_state>(kd);
    const bool changed = kd::Apply_repairs(*after, plan);
    rewritten = rewritten || changed;
    left = kd::Check_directory(*after).size();
    text += Plan_text(plan, left, mending.dry_run, page);
    if (changed) repaired = std::move(after);
  }
  sound = sound && (wrong.empty() || rewritten) && left == 0;
  if (!wrong.empty())
    text += Rewrite_text(kd, wrong, rewritten, rewritten && !mending.dry_run, page) + "\n";
  if (mending.checksums && !mending.directory && !problems.empty())
    text +=
        "directory: not repaired (--repair mends checksums only; --repair-dir mends the "
        "directory)\n";
  return text;
}

}  // namespace

int Cmd_check(const Args& args) {
  const std::string& path = args.operands[0];
  const Mending mending{args.Has("--repair"), args.Has("--repair-dir"), args.Has("--dry-run")};
  for (const char* option : {"--dry-run", "--keep", "--users-16-31-to"})
    if (args.Has(option) && !mending.directory)
      throw Usage_error(std::string(option) + " goes with --repair-dir");
  bool sound = true;
  std::unique_ptr<kd::KD_state> repaired;  // the disk as the directory repair leaves it
  const auto report = [&](kd::KD_state& kd, const std::string& front) {
    // A file's name is a name on one disk: the disk goes with it.
    if (!args.keep.empty() && !front.empty())
      throw Usage_error("--keep goes with --disk K in a file of several disks");
    return Check_text(kd, mending, args, sound, repaired);
  };
  // The repaired directory (its table rewritten with it), or the checksums made to match
  // whatever the sectors hold: a change where one was wrong.
  const Disk_change mend = [&](kd::KD_state& kd) {
    if (repaired) {
      kd = *std::exchange(repaired, nullptr);
      return true;
    }
    return mending.checksums && kd::KS_kd(kd) > 0;
  };
  const bool changes = (mending.checksums || mending.directory) && !mending.dry_run;
  const Disks_text disks = Each_disk(path, args, false, report, changes ? mend : Disk_change{});
  std::string text = disks.text;
  // Until it is put back or removed, what the image held before a write was cut short.
  for (const std::string& note : Backup_notes(path)) {
    text += "backup: " + note + "\n";
    sound = false;
  }
  std::fputs(text.c_str(), args.out);
  return sound && disks.all_formatted ? 0 : 1;
}

}  // namespace kdtool
