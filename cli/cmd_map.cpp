// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/directory.h"
#include "kd/disk_map.h"

namespace kdtool {
namespace {

// The character of listed slot 0..127 in the text map (UTF-8): digits, Latin letters, signs,
// then Cyrillic letters unlike any Latin one.
const std::vector<std::string>& Slot_characters() {
  // Built on the first call and then shared. Digits and Latin letters give 62 entries, the signs
  // 28 and the Cyrillic letters 38, so slots 0..127 each have one. A removed character would leave
  // the last slots without an entry and shift those after it.
  static const std::vector<std::string> characters = [] {
    std::vector<std::string> all;
    // The signs leave out ".", "#", "?" and "!", which the map uses for free, shared and unlisted
    // blocks and for wrong checksums.
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                              "@$%&*+=~\"'(),-/:;<>[\\]^_`{|}"))
      all.emplace_back(1, c);
    const std::string cyrillic = "бвгджзийлпфцчшщъыьэюяБГДЖЗИЙЛПФЦЧШЩЪЫЬ";
    // Each of these letters takes two bytes in UTF-8, hence the step of 2; a one-byte character in
    // the string would put every later cut in the wrong place.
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

std::string Free_text(const kd::Disk_map& map) {
  const kd::Free_space free = kd::Free_space_of(map);
  return "free " + Count_text(free.blocks, "block") + " in " + Count_text(free.runs, "run") +
         ", largest " + std::to_string(free.largest) + "\n";
}

std::string Map_text(const kd::KD_state& kd, const kd::Disk_map& map) {
  std::string text;
  for (int first = 0; first < map.count; first += 16) {
    // The number and its blank take four columns for blocks below 1000, and marks starts with four
    // blanks to match, so a "!" stands right under its block: for block 18, two columns further on
    // in the row "016".
    char number[16];
    std::snprintf(number, sizeof number, "%03d ", first);
    std::string line = number, marks = "    ";
    for (int b = first; b < first + 16 && b < map.count; ++b) {
      line += Block_character(map.blocks[b]);
      // One column for each block, even where the character above it is two bytes long; padding by
      // line.size() would shift the marks.
      marks += map.blocks[b].wrong_checksum ? '!' : ' ';
    }
    text += line + "\n";
    // The row of marks appears only when it has a "!", and is cut after the last one.
    if (marks.find('!') != std::string::npos) text += marks.substr(0, marks.find_last_not_of(' ') + 1) + "\n";
  }
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    if (!kd::Slot_is_listed(kd, l)) continue;
    const std::vector<int> blocks = kd::Claimed_blocks(kd, l);
    text += Slot_characters()[l] + " " + Name_text(kd.File_tab[l]) + "  " + Count_text(blocks.size(), "block");
    // Only the first and last entries of the claimed list: "2-9" does not say that the file owns
    // every block between.
    if (!blocks.empty()) text += "  " + std::to_string(blocks.front()) + "-" + std::to_string(blocks.back());
    text += "\n";
  }
  return text + Free_text(map);
}

std::string Numbers_json(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return "[" + text + "]";
}

// front goes right after the opening brace, so it must be empty or end in a comma. The object has
// no line break of its own; Each_disk adds that.
std::string Map_json(const kd::KD_state& kd, const kd::Disk_map& map, const std::string& front) {
  std::string blocks, files;
  std::vector<int> wrong;
  for (int b = 0; b < map.count; ++b) {
    const kd::Block_owner& owner = map.blocks[b];
    std::string item = "{\"block\":" + std::to_string(b) + ",\"owner\":";
    switch (owner.use) {
      case kd::Block_use::Directory: item += "\"directory\""; break;
      case kd::Block_use::Free: item += "\"free\""; break;
      case kd::Block_use::File: item += "\"file\",\"slot\":" + std::to_string(owner.slot); break;
      // An owner is printed with one slot number only for a block of one file; for a shared block
      // all the claimants are looked up afresh.
      case kd::Block_use::Files: item += "\"files\",\"slots\":" + Numbers_json(kd::Claimants(kd, b)); break;
      case kd::Block_use::Unlisted: item += "\"unlisted\""; break;
    }
    blocks += (blocks.empty() ? "" : ",") + item + "}";
    if (owner.wrong_checksum) wrong.push_back(b);
  }
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    if (!kd::Slot_is_listed(kd, l)) continue;
    const kd::Slot& slot = kd.File_tab[l];
    // The std::string around the separator is needed: without it two character pointers would be
    // added.
    files += std::string(files.empty() ? "" : ",") + "{\"slot\":" + std::to_string(l) +
             ",\"user\":" + std::to_string(slot[kd::User_byte]) +
             ",\"name\":" + Json_string(Field_bytes(slot, kd::Name_byte, 8)) +
             ",\"ext\":" + Json_string(Field_bytes(slot, kd::Ext_byte, 3)) +
             ",\"blocks\":" + Numbers_json(kd::Claimed_blocks(kd, l)) + "}";
  }
  return "{" + front + "\"blocks\":[" + blocks + "],\"files\":[" + files +
         "],\"wrong_checksums\":" + Numbers_json(wrong) + "}";
}

}  // namespace

int Cmd_map(const Args& args) {
  const bool json = args.Has("--json");
  // Shared by all the disks gone through: one damaged block on any of them makes the exit status
  // 1. A disk never formatted does not reach the callback and leaves it alone.
  bool sound = true;
  const auto map = std::make_unique<kd::Disk_map>();
  const std::string text = Each_disk(args.operands[0], args, json, [&](kd::KD_state& kd, const std::string& front) {
    kd::Map_blocks(kd, *map);
    for (int b = 0; b < map->count; ++b) sound = sound && !Damaged(map->blocks[b]);
    return json ? Map_json(kd, *map, front) : Map_text(kd, *map);
  });
  // Printed only once every disk has been read, so an exception on a later disk leaves no partial
  // listing.
  std::fputs(text.c_str(), args.out);
  return sound ? 0 : 1;
}

}  // namespace kdtool
