#include <sys/stat.h>

#include <filesystem>

#include "cli/kdtool.h"
#include "kd/directory.h"

namespace kdtool {

int Cmd_unpack(const Args& args) {
  namespace fs = std::filesystem;
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Shared, args);
  auto kd = Load_image(args.operands[0]);
  const fs::path folder = args.operands[1];
  // User area 0 goes into the folder itself, user area N into its subfolder uN.
  std::vector<std::vector<int>> by_user(16);
  for (int l = 0; l < kd::Dir_entries; ++l)
    if (kd::Slot_is_listed(*kd, l)) by_user[kd->File_tab[l][kd::User_byte]].push_back(l);
  std::vector<std::pair<int, fs::path>> plan;
  for (int user = 0; user < 16; ++user) {
    Check_distinct_host_names(*kd, by_user[user]);
    const fs::path into = user == 0 ? folder : folder / ("u" + std::to_string(user));
    for (int slot : by_user[user]) plan.emplace_back(slot, into / Host_name(*kd, slot));
  }
  struct stat st;
  if (!args.Has("--force"))
    for (const auto& [slot, path] : plan)
      if (lstat(path.c_str(), &st) == 0)
        throw Failure("file exists: " + path.string() + " (use --force to replace it)");
  fs::create_directories(folder);  // also for an image without files
  int status = 0;
  for (const auto& [slot, path] : plan) {
    fs::create_directories(path.parent_path());
    if (Copy_to_host(*kd, slot, path.string(), kd::Links::Refuse, args)) continue;
    std::fprintf(args.err, "kdtool: read error: %s\n", Name_text(kd->File_tab[slot]).c_str());
    status = 1;
  }
  return status;
}

}  // namespace kdtool
