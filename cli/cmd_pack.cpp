// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <filesystem>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/checksum.h"
#include "kd/image_file.h"

namespace kdtool {
namespace {

namespace fs = std::filesystem;

struct Host_file {
  int user;
  std::string name;  // the host name, whose byte order sets the order of adding
  fs::path path;
};

// The user number of a folder named u0..u15 or U0..U15, or -1.
int User_folder(const std::string& name) {
  if (name.size() < 2 || name.size() > 3 || (name[0] != 'u' && name[0] != 'U')) return -1;
  const std::string digits = name.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), ::isdigit) ||
      (digits.size() == 2 && digits[0] == '0'))
    return -1;
  const int user = std::stoi(digits);
  return user <= 15 ? user : -1;
}

// Every regular file of folder in user area user; user < 0 also takes the user folders.
void Collect(const fs::path& folder, int user, std::vector<Host_file>& files) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = kd::Path_text(entry.path().filename());
    if (kd::Is_existing_file(kd::Path_text(entry.path()))) {
      files.push_back({std::max(user, 0), name, entry.path()});
    } else if (user < 0 && fs::is_directory(entry.path()) && User_folder(name) >= 0) {
      Collect(entry.path(), User_folder(name), files);
    } else {
      throw Failure("neither a regular file nor a user folder (u0..u15): " +
                    kd::Path_text(entry.path()));
    }
  }
}

}  // namespace

int Cmd_pack(const Args& args) {
  const std::string& image = args.operands[0];
  const fs::path folder = kd::Host_path(args.operands[1]);
  if (!fs::is_directory(folder)) throw Failure("not a folder: " + kd::Path_text(folder));
  std::vector<Host_file> files;
  Collect(folder, -1, files);
  // The same folder always gives the same image, byte for byte.
  std::sort(files.begin(), files.end(), [](const Host_file& a, const Host_file& b) {
    return a.user != b.user ? a.user < b.user : a.name < b.name;
  });
  std::vector<std::string> hosts;
  std::vector<kd::Slot> keys;
  for (const Host_file& file : files) {
    hosts.push_back(kd::Path_text(file.path));
    keys.push_back(Stored_name(hosts.back(), static_cast<uint8_t>(file.user), args.names));
  }
  Check_distinct_names(hosts, keys, args.names);
  const auto kd = Blank_disk(args);
  for (size_t i = 0; i < hosts.size(); ++i) {
    try {
      Add_host(*kd, hosts[i], keys[i], args);
    } catch (const Failure& e) {
      const std::string message = e.what();
      if (message.find(hosts[i]) != std::string::npos) throw;
      throw Failure(message + " (adding " + hosts[i] + ")");
    }
  }
  kd::KS_kd(*kd);
  if (args.disk != 0) {
    Replace_disk(image, *kd, args);
  } else {
    Create_image_file(image, kd->KD_image, args);
  }
  Say_stored_names(hosts, keys, args);
  return 0;
}

}  // namespace kdtool
