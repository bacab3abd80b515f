// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_names.h"
#include "kd/directory.h"

namespace kdtool {
namespace {

// What the name arguments matched on every disk so far, and what to say of one that matched
// nothing (Extension_hint, from the first disk that has one).
struct Matched {
  size_t count = 0;
  std::string hint;
};

// The listed slots to show: every one, or those that the name arguments match; counts
// each argument's matches into matched.
std::vector<bool> Shown(const kd::KD_state& kd, const Args& args, std::vector<Matched>& matched) {
  std::vector<bool> shown(kd.layout->dir_entries, args.operands.size() == 1);
  for (size_t i = 1; i < args.operands.size(); ++i) {
    const std::vector<int> slots = Match_files(kd, args.operands[i], args.names);
    for (int slot : slots) shown[slot] = true;
    matched[i].count += slots.size();
    if (slots.empty() && matched[i].hint.empty())
      matched[i].hint = Extension_hint(kd, args.operands[i], args.names);
  }
  for (int l = 0; l < kd.layout->dir_entries; ++l) shown[l] = shown[l] && kd::Slot_is_listed(kd, l);
  return shown;
}

// One disk's listing: {"files":[...],...} after the fields in front, as JSON, or the grid's lines.
std::string Listing(const kd::KD_state& kd, const std::vector<bool>& shown, bool json,
                    const std::string& front, kd::Code_page page) {
  std::string text;
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    if (!shown[l]) continue;
    if (!json) {
      // The grid's cell text with a blank between name and extension ("U NAME____ EXT  nK").
      std::string line = kd.Tab_fn[l];
      line.insert(2 + 8, 1, ' ');
      text += Printable(line, page) + "\n";
      continue;
    }
    const kd::Slot& slot = kd.File_tab[l];
    const uint32_t records = kd::File_records(kd, l);
    if (!text.empty()) text += ",";
    text += "{\"slot\":" + std::to_string(l) + ",\"user\":" + std::to_string(slot[0]) +
            ",\"name\":" + Json_string(Field_bytes(slot, kd::Name_byte, 8), page) +
            ",\"ext\":" + Json_string(Field_bytes(slot, kd::Ext_byte, 3), page) +
            ",\"records\":" + std::to_string(records) +
            ",\"size_k\":" + std::to_string(kd::Size_k(*kd.layout, records)) + "}";
  }
  const std::string free = std::to_string(kd.Free_K), used = std::to_string(kd.Total_K - kd.Free_K),
                    entries = std::to_string(kd.Free_dir);
  if (json)
    return "{" + front + "\"files\":[" + text + "],\"free_k\":" + free + ",\"used_k\":" + used +
           ",\"free_entries\":" + entries + "}";
  // An empty disk lists no file line (the grid's "нет файлов" is the window's).
  return text + "free " + free + "K used " + used + "K entries " + entries + "\n";
}

}  // namespace

int Cmd_ls(const Args& args) {
  if (args.Has("--deleted")) return Ls_deleted(args);
  const bool json = args.Has("--json");
  std::vector<Matched> matched(args.operands.size());
  const std::string text =
      Each_disk(args.operands[0], args, json, [&](kd::KD_state& kd, const std::string& front) {
        return Listing(kd, Shown(kd, args, matched), json, front, args.names);
      }).text;
  for (size_t i = 1; i < args.operands.size(); ++i)
    if (matched[i].count == 0) throw Failure("no such file: " + args.operands[i] + matched[i].hint);
  std::fputs(text.c_str(), args.out);
  return 0;
}

}  // namespace kdtool
