// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/names.h"

namespace kdtool {

int Cmd_get(const Args& args) {
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Shared, args);
  const Disk_image image = Load_disk(args.operands[0], args);
  kd::KD_state* kd = image.kd.get();
  const std::string& name = args.operands[1];
  const std::vector<int> slots = Find_files(*kd, name, args.names);
  const bool dest_given = args.operands.size() > 2;
  const std::string dest = dest_given ? args.operands[2] : ".";
  // With a pattern, or a DEST ending in "/", DEST is a folder, made when missing, however
  // many files match.
  const bool pattern = name.find_first_of("*?") != std::string::npos;
  const bool windows = kd::This_host == kd::Host_names::Windows;  // a backslash ends a folder too
  const bool folder_named =
      !dest.empty() && (dest.back() == '/' || (windows && dest.back() == '\\'));
  if (dest_given && dest != "-" && (pattern || folder_named)) Make_folder(dest);
  const bool into_folder = dest != "-" && std::filesystem::is_directory(kd::Host_path(dest));
  if (slots.size() == 1) {
    // A path the person gave is followed; a name from the image never leads through a link.
    const bool named = dest_given && !into_folder;
    const std::string host = Host_name(*kd, slots[0], args.names);
    std::string path =
        named ? dest : kd::Path_text(kd::Host_path(dest_given ? dest : "") / kd::Host_path(host));
    if (path == "-" && !named) path = "./-";  // a file of the image named "-" is a file here
    if (Copy_to_host(*kd, slots[0], path, named ? kd::Links::Follow : kd::Links::Refuse, args))
      return 0;
    throw Failure("read error: " + name);
  }
  if (dest == "-")
    throw Failure(name + " names " + std::to_string(slots.size()) +
                  " files: - (standard output) takes one file");
  if (!into_folder)
    throw Failure(name + " names " + std::to_string(slots.size()) + " files: " + dest +
                  " must be an existing folder");
  Check_distinct_host_names(*kd, slots, args.names);
  Host_plan plan;
  for (int slot : slots)
    plan.emplace_back(slot, kd::Host_path(dest) / kd::Host_path(Host_name(*kd, slot, args.names)));
  return Copy_all_to_host(*kd, plan, args);
}

}  // namespace kdtool
