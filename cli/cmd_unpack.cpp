// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <map>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/names.h"

namespace kdtool {
namespace {

namespace fs = std::filesystem;

// Refuses, before anything is written, a folder or a file of the plan that is there and is
// not what the unpack may write into or replace: the image chooses the names.
void Check_plan(const std::map<int, fs::path>& folders, const Host_plan& files,
                const kd::KD_state& kd, const Args& args) {
  for (const auto& [user, folder] : folders) {
    const kd::Path_kind kind = kd::Entry_kind(kd::Path_text(folder));
    if (kind == kd::Path_kind::Missing || kind == kd::Path_kind::Unknown) continue;
    if (kind == kd::Path_kind::Link)
      throw kd::Host_error(kd::Host_op::Link, kd::Path_text(folder), "");  // a planted link
    if (kind != kd::Path_kind::Folder) throw Failure("not a folder: " + kd::Path_text(folder));
  }
  for (const auto& [slot, path] : files) {
    for (const auto& [user, folder] : folders)
      if (path == folder)
        throw Failure(kd::Path_text(path) + " would be both the file " +
                      Name_text(kd.File_tab[slot], args.names) + " and the folder of user area " +
                      std::to_string(user));
    Check_place_to_write(kd::Path_text(path), args.Has("--force"));
  }
}

// Says, unless --quiet, a file written under another name than its own
// ("kdtool: 0:MY FILE.TXT written as MYFILE.TXT"), as add says a name it stores.
void Say_host_name(const kd::KD_state& kd, int slot, const Args& args) {
  const kd::Slot& key = kd.File_tab[slot];
  if (args.Has("--quiet") || kd::Default_host_name(key) == Name_and_ext(key)) return;
  std::fprintf(args.err, "kdtool: %s written as %s\n", Name_text(key, args.names).c_str(),
               Host_name(kd, slot, args.names).c_str());
}

}  // namespace

int Cmd_unpack(const Args& args) {
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Shared, args);
  const Disk_image image = Load_disk(args.operands[0], args);
  kd::KD_state* kd = image.kd.get();
  const fs::path folder = kd::Host_path(args.operands[1]);
  // User area 0 goes into the folder itself, user area N into its subfolder uN.
  std::vector<std::vector<int>> by_user(16);
  for (int l : Listed_files(*kd)) by_user[kd->File_tab[l][kd::User_byte]].push_back(l);
  std::map<int, fs::path> user_folders;
  Host_plan plan;
  for (int user = 0; user < 16; ++user) {
    if (by_user[user].empty()) continue;
    Check_distinct_host_names(*kd, by_user[user], args.names);
    fs::path into = folder;
    std::string user_folder = "u";  // appended, not "u" + ...: GCC 12 warns on that falsely
    user_folder += std::to_string(user);
    if (user > 0) into = user_folders[user] = folder / user_folder;
    for (int slot : by_user[user])
      plan.emplace_back(slot, into / kd::Host_path(Host_name(*kd, slot, args.names)));
  }
  Check_plan(user_folders, plan, *kd, args);
  Make_folder(kd::Path_text(folder));  // the person named it; also for an image without files
  for (const auto& [user, user_folder] : user_folders)
    kd::Make_folder_here(kd::Path_text(user_folder));
  return Copy_all_to_host(*kd, plan, args, [&](int slot) { Say_host_name(*kd, slot, args); });
}

}  // namespace kdtool
