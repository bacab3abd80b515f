// SPDX-License-Identifier: GPL-3.0-or-later
// Host files: the one error of their operations and its fault seam, what a path is, and
// reading whole or in pieces; the image lock and the pages of large images. The POSIX side
// is host_file_posix.cpp, the Windows side host_file_win32.cpp. Writing them is host_writer's, on host_temp's temporary files.
// No historical names: all ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kd {

enum class Host_op { Open, Size, Read, Create, Write, Close, Replace, Link, Fifo, Exists };

// The one error of a host file operation: what was done, to which path, and why it failed.
// Link ("will not write through a symbolic link"), Fifo ("no reader on FIFO") and Exists
// ("host file exists", for a file that was to be new) need no reason: their message is the
// operation and the path.
class Host_error : public std::runtime_error {
 public:
  Host_error(Host_op op, std::string path, std::string reason);
  Host_error(Host_op op, std::string path, int error_number);
  Host_op op;
  std::string path;
  std::string reason;
};

// Test seam: the call of op that follows `skip` successful ones fails with error_number,
// as if the system had said so.
void Inject_host_fault(Host_op op, int error_number, int skip = 0);
// True while an injected fault has not been reached (the operation ran fewer times).
bool Host_fault_pending();
void Clear_host_faults();

// For the host rooms: an injected fault fails the operation before it reaches the system;
// a call that did not succeed throws with the system's errno.
void Fail_if_injected(Host_op op, const std::string& path);
void Throw_unless(bool ok, Host_op op, const std::string& path);

constexpr size_t Io_piece = 65536;  // bytes per system call of buffered reading and writing

// What is at a path, symbolic links followed: Missing also under something that is no
// folder; Unknown when the system cannot tell. After Missing and Unknown, errno says why.
enum class Path_kind { Missing, Unknown, Regular, Folder, Fifo, Device, Other, Link };
Path_kind Kind_of(const std::string& path);
// What is at a path itself: Link for a symbolic link (on Windows also a junction or any
// other reparse point), never followed; Kind_of's kinds otherwise.
Path_kind Entry_kind(const std::string& path);
// An existing regular file; folders, FIFOs and devices are not files to open.
inline bool Is_existing_file(const std::string& path) {
  return Kind_of(path) == Path_kind::Regular;
}

// A host file open for reading. Opening never blocks, not even on a FIFO.
class Host_reader {
 public:
  explicit Host_reader(const std::string& path);
  ~Host_reader();
  Host_reader(const Host_reader&) = delete;
  Host_reader& operator=(const Host_reader&) = delete;

  // The size in bytes; for a block device, the size of the device.
  int64_t Size();
  // Reads exactly n bytes; a file that ends sooner is an error.
  void Read_exact(uint8_t* buffer, size_t n);
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
  size_t Read_some(uint8_t* into, size_t n);

  std::vector<uint8_t> buffer_;  // read ahead, so that small reads cost no system call each
  size_t buffer_at_ = 0;         // the next byte to hand out
  size_t buffer_end_ = 0;        // the end of what was read ahead
};

// The whole content of a host file.
std::vector<uint8_t> Read_host_file(const std::string& path);

// What tells whether a file is still as a program last read or wrote it: which file it is
// (device and inode; on Windows the volume's serial number and the file's index), its size
// and its modification time.
struct File_identity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, mtime_sec = 0, mtime_nsec = 0;
  bool Same_file(const File_identity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const File_identity&) const = default;
};

// The identity of what is at path now, or nothing when nothing is there.
std::optional<File_identity> Identity_of(const std::string& path);

// The lock room: opens the regular file at path and takes an advisory lock on it (flock;
// on Windows LockFileEx on a file beside it, ".NAME.kdlock", since an open file cannot be
// replaced there; a temporary file's second name is not held), shared or exclusive, waiting while a conflicting one is held and calling
// waiting once when that lasts more than a second; a file replaced meanwhile is locked anew.
// Returns the descriptor that holds the lock, or -1 when nothing is locked: missing tells
// that nothing is at path, otherwise it is no regular file or cannot be opened. Host_error
// (Open) when the lock cannot be taken.
int Lock_host_file(const std::string& path, bool exclusive, const std::function<void()>& waiting,
                   bool& missing);
void Unlock_host_file(int fd);

// Paths for std::filesystem, which on Windows reads a std::string in the ANSI code page:
// from the program's UTF-8, and back to UTF-8 with "/" between folders, as messages show
// them on every system (Windows takes "/" as well).
std::filesystem::path Host_path(const std::string& utf8);
std::string Path_text(const std::filesystem::path& path);

// The form in which the host's file system tells names (UTF-8) apart: as they are on
// POSIX; on Windows, whose names are one whatever their case, in capitals.
std::string Host_name_key(const std::string& name);

// Readies the console and the command line for a program that speaks UTF-8: on Windows the
// console takes UTF-8 output, the standard streams pass bytes unchanged (no CR added before
// LF, no end at ^Z), and argv is replaced by the arguments in UTF-8 (the system passes them
// in its ANSI code page, which has no byte for most Russian names); nothing to do on POSIX.
void Prepare_console(int& argc, char**& argv);

}  // namespace kd
