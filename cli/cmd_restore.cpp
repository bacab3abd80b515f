// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>

#include "cli/kdtool.h"
#include "cli/kdtool_images.h"
#include "kd/host_writer.h"
#include "kd/image_file.h"

namespace kdtool {
namespace {

// A backup as restore weighs it: whole when it holds an image of the image's size.
struct Weighed_backup {
  std::string path;
  std::vector<uint8_t> bytes;
  bool whole = false;
};

Weighed_backup Weigh(const std::string& backup, size_t image_size) {
  Weighed_backup weighed{backup, kd::Read_host_file(backup)};
  const int64_t size = static_cast<int64_t>(weighed.bytes.size());
  weighed.whole = kd::File_layout(size) != nullptr && weighed.bytes.size() == image_size;
  return weighed;
}

// Why a backup is not put back: a write killed while it copied the old content leaves the
// image whole and a piece of it; anything else is not this image's.
Failure Not_whole(const Weighed_backup& backup, const std::string& path, const std::vector<uint8_t>& image) {
  const std::string size = std::to_string(backup.bytes.size());
  const bool piece_of_image = kd::File_layout(static_cast<int64_t>(image.size())) != nullptr &&
                              backup.bytes.size() < image.size() &&
                              std::equal(backup.bytes.begin(), backup.bytes.end(), image.begin());
  if (piece_of_image)
    return Failure(path + " is whole: " + backup.path + " holds only its first " + size +
                   " bytes, from a write cut short before it began; kdtool restore " + path +
                   " --discard removes the backup");
  return Failure(backup.path + " is not a whole image of the size of " + path + " (it holds " +
                 size + " bytes, the image " + std::to_string(image.size()) + "); nothing is put back");
}

// The one backup to put back: the one named, or the only one; several are told apart.
Weighed_backup Choose(const std::vector<std::string>& backups, const std::string& path,
                      const std::vector<uint8_t>& image, const Args& args) {
  if (args.operands.size() == 2) {
    const auto named = kd::Identity_of(args.operands[1]);
    for (const std::string& backup : backups)
      if (named && kd::Identity_of(backup) && kd::Identity_of(backup)->Same_file(*named)) {
        Weighed_backup weighed = Weigh(backup, image.size());
        // Named, it may be of another size (a write that changed the number of disks).
        weighed.whole = kd::File_layout(static_cast<int64_t>(weighed.bytes.size())) != nullptr;
        return weighed;
      }
    throw Failure(args.operands[1] + " is not a backup of " + path);
  }
  if (backups.size() == 1) return Weigh(backups[0], image.size());
  std::string text = "several interrupted writes left backups of " + path + "; name the one to put back:";
  for (const std::string& backup : backups) {
    const Weighed_backup weighed = Weigh(backup, image.size());
    text += "\n  kdtool restore " + path + " " + backup +
            (weighed.whole ? "   (a whole image of " : "   (not a whole image: ") +
            std::to_string(weighed.bytes.size()) + " bytes)";
  }
  throw Failure(text);
}

}  // namespace

int Cmd_restore(const Args& args) {
  const std::string& path = args.operands[0];
  Args quiet = args;  // the backup it puts back is no news
  quiet.note_backups = false;
  const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, quiet);
  const std::vector<std::string> backups = kd::Backups_of(path);
  if (backups.empty()) throw Failure("no backup of an interrupted write of " + path);
  if (args.Has("--discard") && args.operands.size() == 1) {
    for (const std::string& backup : backups) kd::Remove_backup(backup);
    return 0;
  }
  const std::vector<uint8_t> image = kd::Read_host_file(path);
  const Weighed_backup backup = Choose(backups, path, image, args);
  if (args.Has("--discard")) {
    kd::Remove_backup(backup.path);
    return 0;
  }
  if (!backup.whole) throw Not_whole(backup, path, image);
  // No backup of the torn content: it is what is being thrown away.
  Warn(args, kd::Save_image_file(path, backup.bytes, {}, kd::Target::Any, kd::Backup::Skip));
  try {
    kd::Remove_backup(backup.path);
  } catch (const kd::Host_error& e) {
    Warn(args, path + " is put back, but its backup is not removed: " + e.what());
  }
  return 0;
}

}  // namespace kdtool
