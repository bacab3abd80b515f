// SPDX-License-Identifier: GPL-3.0-or-later
// Image files as kdtool's commands take them: under a lock, with the backups an interrupted
// write left, made and read whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/image_file.h"

namespace kdtool {

// The lock a command holds on its image from before it reads it: exclusive until the
// changed image is saved, shared while it only reads; "no such image file" where none is,
// unless absent allows it (a command that makes the file). Says once on args.err when it
// waits more than a second. When an interrupted write left a backup of the image, a reader
// says so once, and a writer refuses: a later restore would undo its change.
kd::Image_lock Lock_image(const std::string& path, kd::Lock_mode mode, const Args& args,
                          kd::Absent absent = kd::Absent::Refuse);

// "IMAGE: a write was interrupted; its old content is in BACKUP (kdtool restore IMAGE puts it
// back)", for each backup of the image.
std::vector<std::string> Backup_notes(const std::string& path);

// Writes a whole new image file at path. Without --force only where no file is, decided as
// it is put in place (another program may make one meanwhile: host file exists); with
// --force replacing what is there under that file's writer lock.
void Create_image_file(const std::string& path, std::span<const uint8_t> bytes, const Args& args);

// Reads a whole image file of 1 to 16 disks or a floppy (refusing any other size, with
// Salvage_hint), under the command's lock.
kd::File_bytes Load_file(const std::string& path);

// Runs read, which reads the image at path; a refusal of the file's size says how salvage
// makes an image of it: "...: PATH; kdtool salvage PATH OUT makes an image of the nearest size".
template <typename Read>
auto Salvage_hint(const std::string& path, Read read) {
  try {
    return read();
  } catch (const kd::Image_error& e) {
    if (e.problem != kd::Image_problem::Wrong_size) throw;
    throw Failure(std::string(e.what()) + "; kdtool salvage " + path +
                  " OUT makes an image of the nearest size");
  }
}

// Refuses a floppy image where only a file of quasi-disks will do.
void Require_quasi_disks(const std::string& path, const kd::File_bytes& file);

}  // namespace kdtool
