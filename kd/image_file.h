// SPDX-License-Identifier: GPL-3.0-or-later
// Image files on the host: loading and saving a whole file of one or more disks, and the
// lock that keeps writers of one image file from losing each other's changes.
// No historical names: all ours.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kd/host_writer.h"
#include "kd/kd_state.h"

namespace kd {

// Why a path cannot be loaded as an image.
enum class Image_problem { Missing, Folder, Fifo, Not_a_file, Wrong_size };
// Which files count as images: files of quasi-disks only, or floppies too.
enum class Image_kinds { Quasi_disks, Floppies_too };

// A wrong size is told with the sizes that the kinds accept.
class Image_error : public std::runtime_error {
 public:
  Image_error(Image_problem problem, const std::string& path, int64_t size = 0,
              Image_kinds kinds = Image_kinds::Quasi_disks);
  Image_problem problem;
};

// A disk file holds 1 to 16 disks without a header: disk k (from 1) is the Image_size bytes
// from (k - 1) * Image_size, each byte for byte what a single .EDD file holds. A floppy
// image (819,200 or 839,680 bytes) is a file of one disk of the floppy's layout.
using File_bytes = Image_bytes;

// The layout of the disks of a file of size bytes, or nullptr for a size that is none;
// floppies only when asked for.
const Layout* File_layout(int64_t size, Image_kinds kinds = Image_kinds::Floppies_too);

// Disk k (1..Disk_count) of a disk file.
inline int Disk_count(const File_bytes& file) {
  return static_cast<int>(file.size() / File_layout(static_cast<int64_t>(file.size()))->image_size);
}
inline std::span<uint8_t> Disk(File_bytes& file, int k) {
  const size_t size = file.size() / static_cast<size_t>(Disk_count(file));
  return {file.data() + static_cast<size_t>(k - 1) * size, size};
}
inline std::span<const uint8_t> Disk(const File_bytes& file, int k) {
  const size_t size = file.size() / static_cast<size_t>(Disk_count(file));
  return {file.data() + static_cast<size_t>(k - 1) * size, size};
}

// A disk that was never formatted is all zero bytes; its directory is never scanned (it
// would read as 64 files of user 0).
bool Is_formatted(std::span<const uint8_t> disk);

// Reads the disk file at path, a regular file or a device, into file. Refuses any other
// kind of file and any size but 1 to 16 disks (or, when kinds say so, a floppy) with
// Image_error before reading; calls starting once reading begins and progress with the
// bytes read after each 256 of them.
// Host_error when reading fails, with file partly overwritten: a caller that must keep
// what it holds reads into a separate one.
void Load_image_file(const std::string& path, File_bytes& file, const Progress& starting = {},
                     const Progress& progress = {},
                     Image_kinds kinds = Image_kinds::Quasi_disks);

// Reads the disk file at path, floppies too, with the refusals of Load_image_file: makes kd a
// blank state of the file's layout, then reads each disk in turn into its image, calling
// each_disk with its number and the file's disk count after each; returns the disk count.
// For commands that only read: a whole file's buffer would cost more than its reading.
using Disk_sink = std::function<void(int k, int disks)>;
int Read_disks(const std::string& path, KD_state& kd, const Disk_sink& each_disk);

// Replaces the file at path with bytes (a whole disk file), all or nothing, calling progress
// with the offset of each 256 bytes as they are written; with Target::New only where no file
// is. Writes the bytes as they are: the checksum tables are the caller's. Host_error when
// writing fails; returns Host_writer::Commit's warning when the new file is in place but not
// all is known to be on disk.
std::string Save_image_file(const std::string& path, std::span<const uint8_t> bytes,
                            const Progress& progress = {}, Target target = Target::Any,
                            Backup backup = Backup::Make);

// An image file as a program last read or wrote it: tells whether the file at a path is
// that file, and whether another program has changed or replaced it since.
class Known_image_file {
 public:
  // Remembers the file now at path, holding bytes; nullptr when nothing is there.
  static std::unique_ptr<Known_image_file> Remember(const std::string& path,
                                                    const File_bytes& bytes);
  enum class State { Other, Unchanged, Changed };
  // Other: the file at path is not this one (another path, another file). Unchanged: the
  // same file with the same size, time and bytes. Changed: this one, written into or
  // replaced by another program since.
  State State_of(const std::string& path) const;

 private:
  std::string path_;
  File_identity identity_;
  File_bytes bytes_;
};

// Readers share the lock; a writer holds it alone.
enum class Lock_mode { Shared, Exclusive };
// Whether a lock on a path where no file is fails (Image_error Missing: the command must
// not read or change a file that appears afterwards, unlocked) or locks nothing (a command
// that makes the file).
enum class Absent { Refuse, Allow };

// An advisory lock on the image file at path: exclusive for every command that changes it,
// from before it reads the image until the new file is in place; shared for one that only
// reads it, while it reads (so that a file rewritten in place is never seen half-written).
// Waits while a conflicting lock is held, calling waiting once when that lasts more than a
// second. Nothing is locked on a device, nor, with Absent::Allow, where no file is yet.
class Image_lock {
 public:
  explicit Image_lock(const std::string& path, Lock_mode mode = Lock_mode::Exclusive,
                      const std::function<void()>& waiting = {}, Absent absent = Absent::Refuse);
  ~Image_lock();
  Image_lock(Image_lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Image_lock(const Image_lock&) = delete;
  Image_lock& operator=(const Image_lock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kd
