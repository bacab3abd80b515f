// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/add_file.h"
#include "kd/image_file.h"

namespace kdtool {
namespace {

// The files a cp copies: each key once, with its whole records.
using Files = std::map<kd::Slot, std::vector<uint8_t>>;

Files Read_files(kd::KD_state& kd, const std::vector<std::string>& names, kd::Code_page page) {
  Files files;
  for (const std::string& name : names)
    for (int slot : Find_files(kd, name, page)) {
      std::vector<uint8_t> records;
      const bool whole = Copy_file(kd, slot, false, [&](const uint8_t* bytes, size_t n) {
        records.insert(records.end(), bytes, bytes + n);
      });
      if (!whole) throw Failure("read error: " + Name_text(kd.File_tab[slot], page));
      kd::Slot key{};
      std::copy_n(kd.File_tab[slot].begin(), kd::File_key_size, key.begin());
      files[key] = std::move(records);
    }
  return files;
}

// The args of one side of the copy: its disk as --disk, named by its own flag.
Args Side(const Args& args, int disk, const char* flag) {
  Args side = args;
  side.disk = disk;
  side.disk_flag = flag;
  return side;
}

// The files that names name on disk --from-disk of the target's own file, FROM.
Files Read_other_disk(const Disk_image& target, const std::string& from,
                      const std::vector<std::string>& names, const Args& args) {
  const int k =
      Chosen_disk(from, kd::Disk_count(target.file), Side(args, args.from_disk, "--from-disk"));
  if (k == target.disk) throw Failure("FROM and TO are the same disk: " + target.Name());
  if (!kd::Is_formatted(kd::Disk(target.file, k))) throw Not_formatted(from, target.file, k);
  return Read_files(*Scan_disk(kd::Disk(target.file, k)), names, args.names);
}

// Adds the files to the target, all or none: every clash refused before anything changes.
void Add_files(Disk_image& target, const Files& files, const Args& args) {
  kd::KD_state& kd = *target.kd;
  std::vector<kd::File_copy> copies;
  for (const auto& [key, records] : files) {
    if (kd::Name_taken(kd, key) && !args.Has("--replace"))
      throw Failure(Name_text(key, args.names) + " exists on " + target.Name() +
                    " (--replace replaces it)");
    copies.push_back({key, records});
  }
  kd::Slot failed{};
  const auto outcome = kd::Add_copies(kd, std::move(copies), &failed);
  if (outcome != kd::Add_outcome::Ok)
    throw Failure(Add_failure_text(outcome, kd) + " on " + target.Name() + " for " +
                  Name_text(failed, args.names));
}

}  // namespace

int Cmd_cp(const Args& args) {
  const std::string& from = args.operands.front();
  const std::string& to = args.operands.back();
  const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end() - 1);
  const auto from_identity = kd::Identity_of(from), to_identity = kd::Identity_of(to);
  const bool one_file = from == to || (from_identity && to_identity && from_identity->Same_file(*to_identity));
  Files files;
  if (!one_file) {  // read whole, and the source's lock let go before the target's is taken
    const auto lock = Lock_image(from, kd::Lock_mode::Shared, args);
    Disk_image source = Load_disk(from, Side(args, args.from_disk, "--from-disk"));
    files = Read_files(*source.kd, names, args.names);
  }
  Change_disk(to, Side(args, args.to_disk, "--to-disk"), [&](Disk_image& target) {
    if (one_file) files = Read_other_disk(target, from, names, args);
    Add_files(target, files, args);
  });
  return 0;
}

}  // namespace kdtool
