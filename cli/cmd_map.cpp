// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "kd/dir_check.h"
#include "kd/directory.h"
#include "kd/disk_map.h"

namespace kdtool {
namespace {

// The character of listed slot 0..127 in the text map (UTF-8): digits, Latin letters but the
// directory's D, signs, then Cyrillic letters unlike any Latin one.
const std::vector<std::string>& Slot_characters() {
  static const std::vector<std::string> characters = [] {
    std::vector<std::string> all;
    for (char c : std::string("0123456789ABCEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                              "@$%&*+=~\"'(),-/:;<>[\\]^_`{|}"))
      all.emplace_back(1, c);
    const std::string cyrillic = "бвгджзийлпфцчшщъыьэюяБГДЖЗИЙЛПФЦЧШЩЪЫЬЭ";
    for (size_t i = 0; i < cyrillic.size(); i += 2) all.push_back(cyrillic.substr(i, 2));
    return all;
  }();
  return characters;
}

std::string Block_character(const kd::Block_owner& owner) {
  switch (owner.use) {
    case kd::Block_use::Directory: return "D";
    case kd::Block_use::Free: return ".";
    case kd::Block_use::File: return Slot_characters()[owner.slot];
    case kd::Block_use::Files: return "#";
    case kd::Block_use::Unlisted: break;
  }
  return "?";
}

// Decides the exit status of map: a wrong checksum, a block claimed by several files or an
// unlisted one counts, a free block does not.
bool Damaged(const kd::Block_owner& owner) {
  return owner.wrong_checksum || owner.use == kd::Block_use::Files || owner.use == kd::Block_use::Unlisted;
}

// For each listed slot, the blocks its file lists more than once, as check finds them.
std::vector<std::vector<int>> Listed_twice(const kd::KD_state& kd) {
  std::vector<std::vector<int>> twice(kd.layout->dir_entries);
  for (const kd::Dir_problem& p : kd::Check_directory(kd)) {
    if (p.kind != kd::Dir_problem::Kind::Block_twice) continue;
    for (int l = 0; l < kd.layout->dir_entries; ++l)
      if (kd::Slot_is_listed(kd, l) && kd::Same_file_key(kd.Entry(p.entry), kd.File_tab[l].data()))
        twice[l].push_back(p.value);
  }
  for (std::vector<int>& blocks : twice) {
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  }
  return twice;
}

// The numbers joined by separator: "5, 9", or "5,9" for JSON.
std::string Numbers_text(const std::vector<int>& numbers, const std::string& separator = ", ") {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : separator) + std::to_string(n);
  return text;
}

std::string Numbers_json(const std::vector<int>& numbers) {
  return "[" + Numbers_text(numbers, ",") + "]";
}

std::string Free_text(const kd::Disk_map& map) {
  const kd::Free_space free = kd::Free_space_of(map);
  return "free " + Count_text(free.blocks, "block") + " in " + Count_text(free.runs, "run") +
         ", largest " + std::to_string(free.largest) + "\n";
}

std::string Map_text(const kd::KD_state& kd, const kd::Disk_map& map,
                     const std::vector<std::vector<int>>& twice, kd::Code_page page) {
  std::string text;
  for (int first = 0; first < map.count; first += 16) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d ", first);
    std::string line = number, marks = "    ";
    for (int b = first; b < first + 16 && b < map.count; ++b) {
      line += Block_character(map.blocks[b]);
      marks += map.blocks[b].wrong_checksum ? '!' : ' ';
    }
    text += line + "\n";
    if (marks.find('!') != std::string::npos) text += marks.substr(0, marks.find_last_not_of(' ') + 1) + "\n";
  }
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    if (!kd::Slot_is_listed(kd, l)) continue;
    const std::vector<int> blocks = kd::Claimed_blocks(kd, l);
    text += Slot_characters()[l] + " " + Name_text(kd.File_tab[l], page) + "  " +
            Count_text(blocks.size(), "block");
    if (!blocks.empty()) text += "  " + std::to_string(blocks.front()) + "-" + std::to_string(blocks.back());
    if (!twice[l].empty())
      text += (twice[l].size() == 1 ? "  block " : "  blocks ") + Numbers_text(twice[l]) +
              " listed twice";
    text += "\n";
  }
  return text + Free_text(map);
}

std::string Map_json(const kd::KD_state& kd, const kd::Disk_map& map,
                     const std::vector<std::vector<int>>& twice, const std::string& front,
                     kd::Code_page page) {
  std::string blocks, files;
  std::vector<int> wrong;
  for (int b = 0; b < map.count; ++b) {
    const kd::Block_owner& owner = map.blocks[b];
    std::string item = "{\"block\":" + std::to_string(b) + ",\"owner\":";
    switch (owner.use) {
      case kd::Block_use::Directory: item += "\"directory\""; break;
      case kd::Block_use::Free: item += "\"free\""; break;
      case kd::Block_use::File: item += "\"file\",\"slot\":" + std::to_string(owner.slot); break;
      case kd::Block_use::Files: item += "\"files\",\"slots\":" + Numbers_json(kd::Claimants(kd, b)); break;
      case kd::Block_use::Unlisted: item += "\"unlisted\""; break;
    }
    blocks += (blocks.empty() ? "" : ",") + item + "}";
    if (owner.wrong_checksum) wrong.push_back(b);
  }
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    if (!kd::Slot_is_listed(kd, l)) continue;
    const kd::Slot& slot = kd.File_tab[l];
    files += std::string(files.empty() ? "" : ",") + "{\"slot\":" + std::to_string(l) +
             ",\"user\":" + std::to_string(slot[kd::User_byte]) +
             ",\"name\":" + Json_string(Field_bytes(slot, kd::Name_byte, 8), page) +
             ",\"ext\":" + Json_string(Field_bytes(slot, kd::Ext_byte, 3), page) +
             ",\"blocks\":" + Numbers_json(kd::Claimed_blocks(kd, l)) +
             ",\"listed_twice\":" + Numbers_json(twice[l]) + "}";
  }
  return "{" + front + "\"blocks\":[" + blocks + "],\"files\":[" + files +
         "],\"wrong_checksums\":" + Numbers_json(wrong) + "}";
}

}  // namespace

int Cmd_map(const Args& args) {
  const bool json = args.Has("--json");
  bool sound = true;
  const auto map = std::make_unique<kd::Disk_map>();
  // Whatever the map shows that check finds fails as check fails, a disk never formatted too.
  const auto report = [&](kd::KD_state& kd, const std::string& front) {
    kd::Map_blocks(kd, *map);
    const auto twice = Listed_twice(kd);
    for (int b = 0; b < map->count; ++b) sound = sound && !Damaged(map->blocks[b]);
    for (const auto& blocks : twice) sound = sound && blocks.empty();
    return json ? Map_json(kd, *map, twice, front, args.names)
                : Map_text(kd, *map, twice, args.names);
  };
  const Disks_text disks = Each_disk(args.operands[0], args, json, report);
  std::fputs(disks.text.c_str(), args.out);
  return sound && disks.all_formatted ? 0 : 1;
}

}  // namespace kdtool
