// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/directory.h"

namespace kdtool {
namespace {

// The listed slots to show: every one, or those that the name arguments match.
std::vector<bool> Shown(const kd::KD_state& kd, const Args& args) {
  std::vector<bool> shown(kd::Dir_entries, args.operands.size() == 1);
  for (size_t i = 1; i < args.operands.size(); ++i)
    for (int slot : Find_files(kd, args.operands[i])) shown[slot] = true;
  for (int l = 0; l < kd::Dir_entries; ++l) shown[l] = shown[l] && kd::Slot_is_listed(kd, l);
  return shown;
}

void Print_json(const kd::KD_state& kd, const std::vector<bool>& shown, std::FILE* out) {
  std::string files;
  for (int l = 0; l < kd::Dir_entries; ++l) {
    if (!shown[l]) continue;
    const kd::Slot& slot = kd.File_tab[l];
    const uint32_t records = kd::File_records(kd, l);
    if (!files.empty()) files += ",";
    files += "{\"slot\":" + std::to_string(l) + ",\"user\":" + std::to_string(slot[0]) +
             ",\"name\":" + Json_string(Field_bytes(slot, kd::Name_byte, 8)) +
             ",\"ext\":" + Json_string(Field_bytes(slot, kd::Ext_byte, 3)) +
             ",\"records\":" + std::to_string(records) +
             ",\"size_k\":" + std::to_string(records / 8 + (records % 8 != 0)) + "}";
  }
  std::fprintf(out, "{\"files\":[%s],\"free_k\":%d,\"used_k\":%d,\"free_entries\":%d}\n",
               files.c_str(), kd.Free_K, kd.Total_K - kd.Free_K, kd.Free_dir);
}

}  // namespace

int Cmd_ls(const Args& args) {
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Shared, args);
  auto kd = Load_image(args.operands[0]);
  const std::vector<bool> shown = Shown(*kd, args);
  if (args.Has("--json")) {
    Print_json(*kd, shown, args.out);
    return 0;
  }
  // The grid's cell text with a blank between name and extension ("U NAME____ EXT  nK"); an
  // empty image lists no file line (the grid's "нет файлов" is the window's).
  for (int l = 0; l < kd::Dir_entries; ++l) {
    if (!shown[l]) continue;
    std::string line = kd->Tab_fn[l];
    line.insert(2 + 8, 1, ' ');
    std::fprintf(args.out, "%s\n", Printable(line).c_str());
  }
  std::fprintf(args.out, "free %dK used %dK entries %d\n", kd->Free_K, kd->Total_K - kd->Free_K,
               kd->Free_dir);
  return 0;
}

}  // namespace kdtool
