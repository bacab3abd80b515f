// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"
#include "kd/checksum.h"
#include "kd/dir_check.h"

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

struct Problem_line {
  std::string text;
  int count = 0;
  std::set<int> entries;
};

std::string Entries_text(const Problem_line& line) {
  const auto number = [](int e) { return std::to_string(e); };
  if (line.count > 1)
    return std::to_string(line.count) + " times, entries " + number(*line.entries.begin()) + ".." +
           number(*line.entries.rbegin());
  if (line.entries.size() == 1) return "entry " + number(*line.entries.begin());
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

// What --repair did or would do for the wrong sectors: their checksums are made to match
// whatever their data holds, which mends nothing of the data.
std::string Rewrite_text(const kd::KD_state& kd, const std::vector<int>& wrong, bool done,
                         kd::Code_page page) {
  return (done ? "checksum table rewritten for "
               : "--repair would rewrite the checksum table for ") +
         Count_text(wrong.size(), "sector") + Files_of_sectors(kd, wrong, page) + ": " +
         (wrong.size() == 1 ? "its" : "their") + " data may still be damaged";
}

// One disk's lines of check: its checksums, its directory, what --repair does or would do
// to them; sound turns false on what fails the check.
std::string Check_text(const kd::KD_state& kd, bool repair, kd::Code_page page, bool& sound) {
  const std::vector<int> wrong = kd::Wrong_sectors(kd);
  const auto problems = kd::Check_directory(kd);
  std::string text;
  if (kd.layout->checksums)
    text += "checksums: " + (wrong.empty() ? "ok" : Wrong_text(kd, wrong, page)) + "\n";
  else if (repair)
    text += "checksums: none on a floppy, nothing to repair\n";
  text += Directory_text(kd, problems, page);
  sound = sound && (wrong.empty() || repair) && problems.empty();
  if (!wrong.empty()) text += Rewrite_text(kd, wrong, repair, page) + "\n";
  if (repair && !problems.empty()) text += "directory: not repaired (--repair mends checksums only)\n";
  return text;
}

}  // namespace

int Cmd_check(const Args& args) {
  const std::string& path = args.operands[0];
  const bool repair = args.Has("--repair");  // only a repair writes
  bool sound = true;
  const auto report = [&](kd::KD_state& kd, const std::string&) {
    return Check_text(kd, repair, args.names, sound);
  };
  // The checksums made to match whatever the sectors hold: a change where one was wrong.
  const Disk_change mend = [](kd::KD_state& kd) { return kd::KS_kd(kd) > 0; };
  const Disks_text disks = Each_disk(path, args, false, report, repair ? mend : Disk_change{});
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
