// SPDX-License-Identifier: GPL-3.0-or-later
// The image as kdtool mount shows it: paths of the mounted folder and the files they name
// (unpack's layout: user area 0 at the top, user area N in uN/), the image read again whenever
// another program changed it, open files kept in memory until they go in as add --replace
// puts them, rename, delete and the user areas' folders. Every change goes through
// Change_disk: the writer's lock, the image as it is now, all or nothing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/image_file.h"
#include "kd/kd_state.h"

namespace kdtool {

// Why an operation of the mount is refused: the errno its caller gets.
struct Mount_refusal {
  int error;
};

// Where a path of the mount leads: the folder of a user area (name empty) or a name in it.
struct Place {
  uint8_t user = 0;
  std::string name;
};

// A file of the mount while it is open: for reading, its records as get gives them; for
// writing, its new content, which goes into the image when it is closed.
struct Open_file {
  kd::Slot key{};
  std::vector<uint8_t> bytes;
  bool writable = false;
  bool changed = false;  // created, written or truncated since it last went into the image
  bool removed = false;  // unlinked while open: what is written goes nowhere
  int failure = 0;       // the errno that refused it: it never goes in, cut short or late
};

// What a path is: a folder, or a file of so many bytes.
struct Node {
  bool folder = false;
  int64_t size = 0;
};

class Mount_image {
 public:
  // Reads the image (a Failure when it cannot be mounted, before anything is mounted).
  Mount_image(std::string path, Args args, bool read_only);

  // The place a path names, or a Mount_refusal ENOENT for a path deeper than uN/NAME.
  static Place Place_of(const std::string& path);

  // What is at a place, or nullopt; the names in a folder (ENOENT where it is none).
  std::optional<Node> Node_at(const Place& place);
  std::vector<std::string> Names_in(uint8_t user);

  // A node's attributes: the image file's owner, times and permissions (less the write bits
  // with --read-only), a folder searchable where it is readable.
  struct stat Attributes(const Node& node) const;
  // The disk as it is now (statfs: its room).
  const kd::KD_state& State();

  // Opens the file at place (ENOENT when none is), or a new one there (its name must fit:
  // ENAMETOOLONG or EINVAL, never cut); the file stays listed until Close.
  Open_file& Open(const Place& place, bool write, bool truncate);
  Open_file& Create(const Place& place);
  void Close(Open_file& file);

  // Sets the size of an open file, refusing with ENOSPC one that the disk could not hold.
  void Resize(Open_file& file, size_t size);
  // Puts a changed file into the image as add --replace would: ENOSPC when it does not fit,
  // the image as it was. A file once refused is refused again.
  void Commit(Open_file& file);
  // truncate(2) of a file that is not open: the file cut or lengthened with zero bytes, at once.
  void Truncate(const Place& place, size_t size);

  // ren and rm; a replaced name goes first (rename(2) replaces); open files follow.
  void Rename(const Place& from, const Place& to, bool replace);
  void Remove(const Place& place);

  // The folders uN of user areas without files, made and removed while mounted.
  void Make_folder(const Place& place);
  void Remove_folder(const Place& place);

 private:
  // Reads the image again, under the readers' lock, when it is not the file last read.
  void Refresh();
  // The open file not yet in the image that a place names.
  Open_file* Pending(const Place& place);
  bool Has_files(uint8_t user);
  bool Folder_exists(uint8_t user);
  // The key of a new name at place: ENAMETOOLONG or EINVAL where it does not fit.
  kd::Slot New_key(const Place& place) const;
  // ENOSPC unless the disk could hold the file at size, its old content gone.
  void Check_room(const Open_file& file, size_t size);

  std::string path_;
  Args args_;
  bool read_only_;
  std::optional<kd::File_identity> identity_;  // of the image as last read
  std::unique_ptr<kd::KD_state> kd_;
  std::list<Open_file> open_;
  std::set<uint8_t> made_folders_;
};

}  // namespace kdtool
