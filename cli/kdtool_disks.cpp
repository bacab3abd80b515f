// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>

#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/checksum.h"
#include "kd/directory.h"

namespace kdtool {
namespace {

// What Change_disk says before it rewrites a checksum table that was wrong when it read the
// disk (damage that would then no longer show), or "".
std::string Checksum_damage(const Disk_image& image, kd::Code_page page) {
  const std::vector<int> wrong = kd::Wrong_sectors(*image.kd);
  if (wrong.empty()) return "";
  return image.Name() + ": " + Count_text(wrong.size(), "sector") + " had wrong checksums" +
         Files_of_sectors(*image.kd, wrong, page) + "; the table is rewritten";
}

// The disks' texts as Each_disk gives them: in a file of several, JSON in one
// {"disks":[...]}; JSON ends with a line break.
std::string Joined(const std::vector<std::string>& reports, bool json, bool every_disk) {
  std::string all;
  if (json && every_disk) {
    for (const std::string& one : reports) all += (all.empty() ? "" : ",") + one;
    return "{\"disks\":[" + all + "]}\n";
  }
  for (const std::string& one : reports) all += json ? one + "\n" : one;
  return all;
}

}  // namespace

std::unique_ptr<kd::KD_state> Scan_disk(std::span<const uint8_t> disk) {
  auto kd = std::make_unique<kd::KD_state>(*kd::File_layout(static_cast<int64_t>(disk.size())));
  kd::Clear_KD(*kd);
  std::copy(disk.begin(), disk.end(), kd->KD_image.begin());
  kd::Read_dir_kd(*kd);
  return kd;
}

std::unique_ptr<kd::KD_state> Blank_disk(const Args& args) {
  if (args.floppy == 0) {
    auto kd = std::make_unique<kd::KD_state>();
    kd::Clear_KD(*kd);
    return kd;
  }
  auto kd = std::make_unique<kd::KD_state>(args.floppy == 80 ? kd::Floppy_80 : kd::Floppy_82);
  kd::Blank_floppy(*kd);
  if (!args.system.empty()) {
    const auto lock = Lock_image(args.system, kd::Lock_mode::Shared, args);
    const kd::File_bytes from = Load_file(args.system);
    if (!kd::File_layout(static_cast<int64_t>(from.size()))->is_floppy)
      throw Failure("not a floppy image (size " + std::to_string(from.size()) + "): " + args.system);
    kd::Copy_system_area(*kd, from);
  }
  return kd;
}

int Chosen_disk(const std::string& path, int disks, const Args& args) {
  if (args.disk > disks)
    throw Usage_error(args.disk_flag + " " + std::to_string(args.disk) + ": " + path + " holds " +
                      Count_text(disks, "disk"));
  if (args.disk == 0 && disks > 1)
    throw Usage_error(path + " holds " + std::to_string(disks) + " disks; choose one with " +
                      args.disk_flag + " K");
  return args.disk == 0 ? 1 : args.disk;
}

std::pair<int, int> Disks_to_go_through(const std::string& path, int disks, const Args& args) {
  if (args.disk == 0 && disks > 1) return {1, disks};
  const int k = Chosen_disk(path, disks, args);
  return {k, k};
}

Disks_text Each_disk(const std::string& path, const Args& args, bool json,
                     const Disk_report& report, const Disk_change& change) {
  const auto lock =
      Lock_image(path, change ? kd::Lock_mode::Exclusive : kd::Lock_mode::Shared, args);
  std::vector<std::string> reports;
  bool every_disk = false;  // each disk under its number
  bool all_formatted = true, changed = false;
  kd::File_bytes file;  // with a change: every disk of the file, as the change left it
  const auto kd = std::make_unique<kd::KD_state>();
  const auto go_through = [&](int k) {
    const std::string number = std::to_string(k);
    if (!kd::Is_formatted(kd->KD_image)) {
      all_formatted = false;
      reports.push_back(json ? "{\"disk\":" + number + ",\"formatted\":false}"
                             : "disk " + number + ": not formatted\n");
      return;
    }
    kd::Read_dir_kd(*kd);
    const std::string text = report(*kd, every_disk ? "\"disk\":" + number + "," : "");
    reports.push_back(every_disk && !json ? "disk " + number + ":\n" + text : text);
    if (change && change(*kd)) changed = true;
  };
  Salvage_hint(path, [&] {
    return kd::Read_disks(path, *kd, [&](int k, int disks) {
      const auto [first, last] = Disks_to_go_through(path, disks, args);
      every_disk = last > first;
      if (k >= first && k <= last) go_through(k);
      if (change) file.insert(file.end(), kd->KD_image.begin(), kd->KD_image.end());
    });
  });
  if (changed) Warn(args, kd::Save_image_file(path, file));
  return {Joined(reports, json, every_disk), all_formatted};
}

Failure Not_formatted(const std::string& path, const kd::File_bytes& file, int disk) {
  const kd::Layout& layout = *kd::File_layout(static_cast<int64_t>(file.size()));
  if (layout.is_floppy)
    return Failure(path + " is not formatted (all zero bytes); kdtool new " + path + " --floppy " +
                   std::to_string(layout.image_size / 10240) + " --force makes a blank floppy");
  const std::string k = std::to_string(disk);
  return Failure("disk " + k + " of " + path + " is not formatted; kdtool new " + path +
                 " --disk " + k + " formats it");
}

Disk_image Load_disk(const std::string& path, const Args& args) {
  Disk_image image{path, Load_file(path), 1, nullptr};
  image.disk = Chosen_disk(path, kd::Disk_count(image.file), args);
  if (!kd::Is_formatted(kd::Disk(image.file, image.disk))) throw Not_formatted(path, image.file, image.disk);
  image.kd = Scan_disk(kd::Disk(image.file, image.disk));
  return image;
}

std::string Disk_image::Name() const {
  return kd::Disk_count(file) == 1 ? path : path + " disk " + std::to_string(disk);
}

std::string Files_of_sectors(const kd::KD_state& kd, const std::vector<int>& sectors,
                             kd::Code_page page) {
  std::vector<bool> damaged_block(kd.layout->max_blok, false);
  for (int s : sectors) damaged_block[s / kd.layout->records_per_block] = true;
  std::string places = damaged_block[0] || damaged_block[1] ? "the directory" : "";
  std::string files;
  for (int l : Listed_files(kd)) {
    bool hit = false;  // a data block of any extent of the file holds one of the sectors
    for (int e = 0; e < kd.layout->dir_entries && !hit; ++e) {
      const uint8_t* entry = kd.Entry(e);
      if (!std::equal(entry, entry + kd::File_key_size, kd.File_tab[l].begin())) continue;
      for (int b = 0; b < kd::Blocks_per_extent; ++b) {
        const uint8_t block = entry[kd::Blocks_byte + b];  // 0: none; 1 is the directory's
        hit = hit || (block >= 2 && block < damaged_block.size() && damaged_block[block]);
      }
    }
    if (hit) files += (files.empty() ? "files " : ", ") + Name_text(kd.File_tab[l], page);
  }
  if (!files.empty()) places += (places.empty() ? "" : ", ") + files;
  return places.empty() ? "" : " (" + places + ")";
}

void Change_disk(const std::string& path, const Args& args,
                 const std::function<void(Disk_image& image)>& change, Table table) {
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args);
  Disk_image image = Load_disk(path, args);
  const bool recompute = table == Table::Recompute;
  const std::string damage = recompute ? Checksum_damage(image, args.names) : "";
  change(image);
  if (!damage.empty()) std::fprintf(args.err, "kdtool: %s\n", damage.c_str());
  if (recompute) kd::KS_kd(*image.kd);
  std::copy(image.kd->KD_image.begin(), image.kd->KD_image.end(),
            kd::Disk(image.file, image.disk).begin());
  Warn(args, kd::Save_image_file(image.path, image.file));
}

void Replace_disk(const std::string& path, const kd::KD_state& disk, const Args& args) {
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args);
  kd::File_bytes file = Load_file(path);
  Require_quasi_disks(path, file);
  const int k = Chosen_disk(path, kd::Disk_count(file), args);
  if (kd::Is_formatted(kd::Disk(file, k)) && !args.Has("--force")) {
    const auto old = Scan_disk(kd::Disk(file, k));
    int files = 0;
    for (int l = 0; l < old->layout->dir_entries; ++l) files += kd::Slot_is_listed(*old, l);
    if (files > 0)
      throw Failure("disk " + std::to_string(k) + " of " + path + " holds " +
                    Count_text(files, "file") + " (--force replaces the disk)");
  }
  std::copy(disk.KD_image.begin(), disk.KD_image.end(), kd::Disk(file, k).begin());
  Warn(args, kd::Save_image_file(path, file));
}

}  // namespace kdtool
