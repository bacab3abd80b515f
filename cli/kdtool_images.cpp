// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "kd/host_writer.h"

namespace kdtool {

kd::Image_lock Lock_image(const std::string& path, kd::Lock_mode mode, const Args& args,
                          kd::Absent absent) {
  kd::Image_lock lock(path, mode, [&] {
    std::fprintf(args.err, "kdtool: waiting for %s: another program is using it\n", path.c_str());
  }, absent);
  // Under the lock: a writer that holds it may have a backup beside the image for a moment.
  if (!args.note_backups) return lock;
  const std::vector<std::string> backups = kd::Backups_of(path);
  if (mode == kd::Lock_mode::Exclusive && !backups.empty())
    throw Failure(path + ": a write was interrupted; its old content is in " + backups[0] +
                  "; nothing is changed while it is there: kdtool restore " + path +
                  " puts it back, kdtool restore " + path + " --discard keeps the image as it is");
  if (args.noted_backups.insert(path).second)
    for (const std::string& note : Backup_notes(path)) std::fprintf(args.err, "kdtool: %s\n", note.c_str());
  return lock;
}

std::vector<std::string> Backup_notes(const std::string& path) {
  std::vector<std::string> notes;
  for (const std::string& backup : kd::Backups_of(path))
    notes.push_back(path + ": a write was interrupted; its old content is in " + backup +
                    " (kdtool restore " + path + " puts it back)");
  return notes;
}

void Create_image_file(const std::string& path, std::span<const uint8_t> bytes, const Args& args) {
  const bool force = args.Has("--force");
  for (;;) {
    const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args, kd::Absent::Allow);
    const kd::Path_kind kind = kd::Entry_kind(path);
    const bool there = kind != kd::Path_kind::Missing && kind != kd::Path_kind::Unknown;
    if (there && !force) throw Host_file_exists(path);
    try {
      Warn(args, kd::Save_image_file(path, bytes, {}, there ? kd::Target::Any : kd::Target::New));
      return;
    } catch (const kd::Host_error& e) {
      if (e.op != kd::Host_op::Exists) throw;
      if (!force) throw Host_file_exists(path);
    }
    // Another program made the file meanwhile: replaced under its lock, never under its feet.
  }
}

kd::File_bytes Load_file(const std::string& path) {
  kd::File_bytes file;
  Salvage_hint(path,
               [&] { kd::Load_image_file(path, file, {}, {}, kd::Image_kinds::Floppies_too); });
  return file;
}

void Require_quasi_disks(const std::string& path, const kd::File_bytes& file) {
  if (kd::File_layout(static_cast<int64_t>(file.size()))->is_floppy)
    throw Failure(path + " is a floppy image, not a file of quasi-disks");
}

}  // namespace kdtool
