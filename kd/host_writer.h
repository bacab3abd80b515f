// SPDX-License-Identifier: GPL-3.0-or-later
// Writing host files safely: through a temporary file in the target's folder that replaces
// the target only when complete (and, unless told otherwise, on disk), or in place, whole,
// with the old content in a backup meanwhile; and the backups that interrupted writes left.
// A write is refused where the shell's ">>" would be refused. The POSIX side is
// host_writer_posix.cpp, the Windows side host_writer_win32.cpp.
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kd/host_temp.h"

struct stat;

namespace kd {

// Whether a symbolic link at the target is followed: yes when the person named the path,
// never when the name came from the image.
enum class Links { Follow, Refuse };

// Whether a writer may replace a file at the target, or makes a new one only: then a file
// that is there, or that appears before the new one is put in place, fails it with
// Host_op::Exists, decided at that moment.
enum class Target { Any, New };

// Whether a file rewritten in place keeps its old content in a backup meanwhile: always,
// but for the write that puts a backup back (the torn content is what it throws away).
enum class Backup { Make, Skip };

// Whether a new file and its name are on disk before the write is done (images, always), or
// left to the system's cache, as cp and tar leave what they write (copies out of an image,
// unless asked): after a power cut such a file may be empty, never torn or half replaced.
enum class Sync { On_disk, Cached };

// A host file being written: a temporary file until Commit replaces the target with it.
// Destroyed without Commit, it removes the temporary file and leaves the target as it was.
// An existing target must be writable as it stands; the new file keeps its mode, owner and
// group. Written in place instead: a device or a FIFO (which must have a reader), a file
// with more than one hard link that the person named (a name from the image gets a new
// file), and a file whose folder allows no new file. A file or a block device written in
// place is collected whole and written at Commit with SIGINT, SIGTERM, SIGHUP and SIGQUIT
// held, and a file's old content waits meanwhile in a backup beside it (Backup_prefix,
// where the folder takes one), removed when the new content is on disk. The temporary file
// stays locked until it has the target's name, so that no other writer takes it for a
// killed one's.
class Host_writer {
 public:
  explicit Host_writer(const std::string& path, Links links = Links::Follow,
                       Target target = Target::Any, Backup backup = Backup::Make,
                       Sync sync = Sync::On_disk);
  ~Host_writer();
  Host_writer(const Host_writer&) = delete;
  Host_writer& operator=(const Host_writer&) = delete;

  void Write(const uint8_t* data, size_t n);
  // Writes what is pending and puts it on disk: after it, Commit only puts the new file in
  // place. Commit does it when it was not done.
  void Write_out();
  // Returns a warning, or "": the new file is in place, but its folder could not be put on
  // disk after it (a power cut may still bring the old name back), or an old backup's removal
  // could not.
  std::string Commit();

  // For Commit_all: the file now at the target under a second name that the next writer
  // removes once nobody holds it ("" when there is none or none can be made); the new file
  // renamed into place and its folder put on disk; that file put back in place of the new one.
  std::string Keep_old() const;
  void Rename_into_place();
  void Sync_target_folder() const;
  void Put_back(const std::string& kept) const;

 private:
  void Open_existing(Links links, bool is_link);
  void Write_all(const uint8_t* data, size_t n);
  void Write_in_place();
  void Flush();
  void Create_temp(const std::string& target, const struct stat* replaced, bool may_write_in_place);
  void Close_checked();
  void Discard();

  std::string path_;       // as the user named it, for messages
  std::string target_;     // the file that Commit replaces
  std::string temp_path_;  // empty when writing in place
  int fd_ = -1;
  bool new_only_ = false;    // Target::New
  bool make_backup_ = true;  // Backup::Make
  bool on_disk_ = true;      // Sync::On_disk; a file written in place is always synced
  bool written_out_ = false;
  bool truncate_ = false;  // a regular file written in place ends where the new content ends
  bool collect_ = false;   // written in place at Commit, whole
  int64_t written_ = 0;
  std::vector<uint8_t> pending_;  // collected, so that small writes cost no system call each
  std::string warning_;           // what Commit returns
};

// Puts every writer's file in place with the ending signals held, after writing them all
// out: a set of files (the parts of a split) is all new, or on a failure while writing,
// renaming or putting a folder on disk, all as it was.
void Commit_all(const std::vector<Host_writer*>& writers);

// Writes n bytes as the new content of a host file, all or nothing; returns Commit's warning.
std::string Write_host_file(const std::string& path, const uint8_t* data, size_t n,
                            Links links = Links::Follow);

// What a write in place leaves beside its file "NAME" only when killed (besides a temporary
// file, Temp_prefix): the old content, ".NAME.kdbackup-TAG-XXXXXX" (for a name too long for
// that, ".kdbackup-TAG-XXXXXX"), where
// TAG names the file by its device and inode, so that every name of it finds the backup.
// A backup has its name only once it is whole and on disk; beside it, a record under
// Backup_records_folder keyed by TAG leads to it from a name in another folder.
std::string Backup_prefix(const std::string& name, const struct stat& file);
// $XDG_STATE_HOME/kdtool/backups, or ~/.local/state/kdtool/backups; "" without either.
std::string Backup_records_folder();

// The backups of interrupted in-place writes of the file at path, whatever name of it they
// were made through: beside path, beside the file a symbolic link there leads to, and where
// a record leads; oldest first. Each is named as path is (relative beside a relative path).
// A backup an earlier version made (".NAME.kdbackup-XXXXXX", with no TAG) is found beside
// its own name only.
std::vector<std::string> Backups_of(const std::string& path);

// Removes a backup and its record, its folder put on disk after it, so that a power cut
// never brings back a backup whose write was done (or was discarded).
void Remove_backup(const std::string& backup);

// Makes a folder, or takes the one there, never through a symbolic link (Host_error Link);
// Host_error Create when it cannot.
void Make_folder_here(const std::string& folder);

}  // namespace kd
