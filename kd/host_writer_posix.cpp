// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of host_writer: renames over the target, writes in place with backups.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kd/host_writer.h"

namespace kd {
namespace {

// A file's device and inode, as its backups' names carry them.
std::string Identity_tag(const struct stat& st) {
  char tag[40];
  std::snprintf(tag, sizeof tag, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return tag;
}

// Whether a folder's entry is a backup of the file with this tag.
bool Is_backup_of(const std::string& entry, const std::string& tag) {
  const std::string mark = ".kdbackup-" + tag + "-";
  return entry.size() >= mark.size() + 6 &&
         entry.compare(entry.size() - 6 - mark.size(), mark.size(), mark) == 0;
}

// A backup's name as an earlier version gave it, without the file's tag.
bool Is_untagged_backup_of(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".kdbackup-";
  return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
}

// The record that leads from a file's tag to its backup, for names of it in other folders.
std::string Record_path(const std::string& tag) {
  const std::string folder = Backup_records_folder();
  return folder.empty() ? "" : folder + "/" + tag;
}

// Records where a file's backup is, on disk before the rewrite starts; without a place for
// records, a name of the file in another folder does not find it. Records are the writer's
// own bookkeeping: written and read past the fault seam, and never a reason to fail.
void Record_backup(const std::string& tag, const std::string& backup) {
  const std::string record = Record_path(tag);
  if (record.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(Folder_of(record), error);
  std::string temp = record + ".new-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written =
      ::write(fd, backup.data(), backup.size()) == static_cast<ssize_t>(backup.size()) &&
      fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), record.c_str()) != 0) {
    ::unlink(temp.c_str());
    return;
  }
  const int folder = ::open(Folder_of(record).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    ::close(folder);
  }
}

// The backup a record leads to, or "".
std::string Recorded_backup(const std::string& tag) {
  const std::string record = Record_path(tag);
  const int fd = record.empty() ? -1 : ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char path[PATH_MAX];
  const ssize_t got = ::read(fd, path, sizeof path);
  ::close(fd);
  return got > 0 ? std::string(path, static_cast<size_t>(got)) : "";
}

// Copies the old content of a file about to be rewritten in place into a temporary file
// beside it, puts it on disk, and only then gives it its backup's name (Backup_prefix), so
// that a backup is always whole: a crash or a power cut in the middle of the rewrite loses
// nothing, and one in the middle of the copy leaves only a temporary file. Returns its path,
// or "" where none can be made: the folder takes no new file, or the file cannot be read.
std::string Make_backup(int target_fd, const std::string& file) {
  struct stat st;
  if (fstat(target_fd, &st) != 0) throw Host_error(Host_op::Write, file, errno);
  const std::string real_file = Real_path(file);
  const int in = ::open(real_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "";
  std::string temp;
  const int out = Make_temp_file(real_file, temp);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    if (e == EACCES || e == EPERM || e == EROFS || e == ENAMETOOLONG) return "";
    throw Host_error(Host_op::Create, real_file, e);
  }
  std::vector<uint8_t> buffer(Io_piece);
  bool ok = true;
  for (ssize_t got; ok && (got = ::read(in, buffer.data(), buffer.size())) != 0;) {
    ok = got > 0 || errno == EINTR;
    for (ssize_t done = 0; ok && got > 0 && done < got;) {
      Before_write_step(Write_step::Write, temp);
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      ok = put >= 0 || errno == EINTR;
      if (put > 0) done += put;
    }
  }
  Before_write_step(Write_step::Sync_file, temp);
  ok = ok && fsync(out) == 0;
  int e = errno;
  ::close(in);
  const std::string prefix = Folder_of(real_file) + "/" + Backup_prefix(Name_of(real_file), st);
  std::string backup;
  for (int tries = 0; ok && backup.empty() && tries < 100; ++tries) {
    Before_write_step(Write_step::Rename, temp);
    const std::string name = prefix + Random_suffix();
    e = Rename_to_new_name(temp, name);
    ok = e == 0 || e == EEXIST;
    if (e == 0) backup = name;
  }
  ::close(out);
  Remove_temp_file(temp, backup.empty());
  if (backup.empty()) throw Host_error(Host_op::Write, temp, ok ? EEXIST : e);
  Sync_folder(Folder_of(backup), backup);
  Record_backup(Identity_tag(st), backup);
  return backup;
}

mode_t New_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
}  // namespace

Host_writer::Host_writer(const std::string& path, Links links, Target target, Backup backup,
                         Sync sync)
    : path_(path),
      new_only_(target == Target::New),
      make_backup_(backup == Backup::Make),
      on_disk_(sync == Sync::On_disk) {
  Fail_if_injected(Host_op::Create, path);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (new_only_) throw Host_error(Host_op::Exists, path, "");
    if (S_ISLNK(st.st_mode) && links == Links::Refuse) throw Host_error(Host_op::Link, path, "");
    Open_existing(links, S_ISLNK(st.st_mode));
    return;
  }
  Throw_unless(errno == ENOENT, Host_op::Create, path);
  target_ = path;
  fd_ = Make_temp_file(path, temp_path_);
  Throw_unless(fd_ >= 0, Host_op::Create, path);
  if (fchmod(fd_, New_file_mode()) != 0) {
    const int e = errno;
    Discard();
    throw Host_error(Host_op::Create, path, e);
  }
}

// Opens the target as the shell's ">>" would, so that the kernel decides what may be
// written (permissions, read-only mounts, protected links in sticky folders).
void Host_writer::Open_existing(Links links, bool is_link) {
  const int nofollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | nofollow);
  if (fd_ < 0 && errno == ENXIO) throw Host_error(Host_op::Fifo, path_, "");
  if (fd_ < 0 && errno == ELOOP && nofollow) throw Host_error(Host_op::Link, path_, "");
  Throw_unless(fd_ >= 0, Host_op::Write, path_);
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    const int e = errno;
    Discard();
    throw Host_error(Host_op::Write, path_, e);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // A device or a FIFO cannot be replaced by renaming, and must not be; every hard link of
  // a file the person named must see the new content. A file or a disk written in place is
  // collected whole first, and written at Commit without a pause.
  collect_ = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  if (!S_ISREG(st.st_mode)) return;
  truncate_ = true;
  if (st.st_nlink > 1 && links == Links::Follow) return;
  std::string target = path_;
  if (is_link) {
    char* real = realpath(path_.c_str(), nullptr);
    struct stat real_st;
    if (real == nullptr || stat(real, &real_st) != 0 || real_st.st_ino != st.st_ino ||
        real_st.st_dev != st.st_dev) {
      std::free(real);
      return;  // the link changed since it was opened: write the file that was checked
    }
    target = real;
    std::free(real);
  }
  // A name from the image never writes into another name of the same file.
  Create_temp(target, &st, st.st_nlink == 1);
}

void Host_writer::Create_temp(const std::string& target, const struct stat* replaced,
                              bool may_write_in_place) {
  const int target_fd = fd_;
  fd_ = Make_temp_file(target, temp_path_);
  if (fd_ < 0) {
    const int e = errno;
    fd_ = target_fd;
    // The folder allows no new file, but the file itself may be written: write it in place.
    if ((e == EACCES || e == EPERM || e == EROFS) && may_write_in_place) return;
    Discard();
    throw Host_error(Host_op::Write, path_, e);
  }
  ::close(target_fd);
  truncate_ = false;
  collect_ = false;
  target_ = target;
  // The owner first: changing it may clear the set-user-ID and set-group-ID bits.
  const bool owned = fchown(fd_, replaced->st_uid, replaced->st_gid) == 0 || errno == EPERM;
  if (!owned || fchmod(fd_, replaced->st_mode & 07777) != 0) {
    const int e = errno;
    Discard();
    throw Host_error(Host_op::Write, path_, e);
  }
}

Host_writer::~Host_writer() { Discard(); }

void Host_writer::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) Remove_temp_file(temp_path_, true);
  temp_path_.clear();
}

void Host_writer::Write_all(const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    Before_write_step(Write_step::Write, temp_path_);
    const ssize_t put = ::write(fd_, data + done, std::min(n - done, Io_piece));
    if (put < 0 && errno == EINTR) continue;
    Throw_unless(put >= 0, Host_op::Write, path_);
    done += static_cast<size_t>(put);
  }
}

// Rewrites a file or a disk in place: signals wait until the last byte and the new end are
// written (a signal in the middle would leave it torn), and the old content waits in a
// backup beside it meanwhile.
void Host_writer::Write_in_place() {
  const Signals_blocked held;
  const std::string backup = truncate_ && make_backup_ ? Make_backup(fd_, path_) : "";
  try {
    Flush();
    if (truncate_) Throw_unless(ftruncate(fd_, written_) == 0, Host_op::Write, path_);
    Before_write_step(Write_step::Sync_file, temp_path_);
    Throw_unless(fsync(fd_) == 0 || errno == EINVAL, Host_op::Write, path_);
  } catch (const Host_error& e) {
    if (backup.empty()) throw;
    throw Host_error(e.op, e.path, e.reason + "; the old content is in " + backup);
  }
  if (backup.empty()) return;
  try {
    Remove_backup(backup);
  } catch (const Host_error& e) {
    warning_ = path_ + " is written, but the removal of its backup " + backup +
               " may not be on disk yet: " + e.reason;
  }
}

void Host_writer::Close_checked() {
  const int result = ::close(fd_);
  fd_ = -1;
  Throw_unless(result == 0, Host_op::Close, path_);
}

void Host_writer::Write_out() {
  if (collect_) {
    Write_in_place();
  } else {
    Flush();
    // On disk before its name is: a power cut after the rename must not leave an empty file.
    if (on_disk_) {
      Before_write_step(Write_step::Sync_file, temp_path_);
      Throw_unless(fsync(fd_) == 0 || errno == EINVAL, Host_op::Write, path_);
    }
  }
  Fail_if_injected(Host_op::Close, path_);
  // A temporary file stays open, and so locked, until it has its name.
  if (temp_path_.empty()) Close_checked();
  written_out_ = true;
}

void Host_writer::Rename_into_place() {
  if (temp_path_.empty()) return;  // written in place
  Fail_if_injected(Host_op::Replace, path_);
  Before_write_step(Write_step::Rename, temp_path_);
  if (new_only_) {
    const int e = Rename_to_new_name(temp_path_, target_);
    if (e == EEXIST) throw Host_error(Host_op::Exists, path_, "");
    if (e != 0) throw Host_error(Host_op::Replace, path_, e);
  } else {
    Throw_unless(::rename(temp_path_.c_str(), target_.c_str()) == 0, Host_op::Replace, path_);
  }
  Remove_temp_file(temp_path_, false);
  temp_path_.clear();
  ::close(fd_);  // its bytes are on disk: nothing is left to fail
  fd_ = -1;
}

void Host_writer::Sync_target_folder() const {
  if (on_disk_ && !target_.empty() && temp_path_.empty()) Sync_folder(Folder_of(target_), path_);
}

std::string Host_writer::Keep_old() const {
  if (temp_path_.empty()) return "";
  // A temporary file's name: a kill leaves it to the next writer of the target to remove.
  const std::string prefix = Folder_of(target_) + "/" + Temp_prefix(Name_of(target_));
  for (int tries = 0; tries < 100; ++tries) {
    std::string kept = prefix + "XXXXXX";
    const int fd = mkostemp(kept.data(), O_CLOEXEC);  // a free name, then the old file under it
    if (fd < 0) return "";
    ::close(fd);
    ::unlink(kept.c_str());
    if (::link(target_.c_str(), kept.c_str()) == 0) return kept;
    if (errno != EEXIST) return "";
  }
  return "";
}

void Host_writer::Put_back(const std::string& kept) const {
  if (kept.empty())
    ::unlink(target_.c_str());
  else
    ::rename(kept.c_str(), target_.c_str());
}

std::string Backup_prefix(const std::string& name, const struct stat& file) {
  const std::string kind = ".kdbackup-" + Identity_tag(file) + "-";
  return Hidden_prefix(name, kind, kind);
}

std::string Backup_records_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kdtool/backups";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/kdtool/backups";
  return "";
}

namespace {

struct Found_backup {
  int64_t time;
  std::string path;
  dev_t device;
  ino_t inode;
};

// Adds each backup of the file with the tag (or untagged, of the name) in folder, its path
// made of shown_folder and its name.
void Backups_in(const std::string& folder, const std::string& shown_folder, const std::string& tag,
                const std::string& untagged_name, std::vector<Found_backup>& found) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!Is_backup_of(name, tag) && !Is_untagged_backup_of(name, untagged_name)) continue;
    const std::string backup = shown_folder + name;
    struct stat st;
    if (lstat(backup.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      found.push_back(
          {st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, backup, st.st_dev, st.st_ino});
  }
  closedir(dir);
}

}  // namespace

std::vector<std::string> Backups_of(const std::string& path) {
  struct stat image;
  if (stat(path.c_str(), &image) != 0 || !S_ISREG(image.st_mode)) return {};
  const std::string tag = Identity_tag(image);
  const std::string real = Real_path(path);
  std::vector<Found_backup> found;
  // Beside the name as given first, so that a backup there is shown as that name is.
  const size_t slash = path.find_last_of('/');
  Backups_in(Folder_of(path), slash == std::string::npos ? "" : path.substr(0, slash + 1), tag,
             Name_of(path), found);
  Backups_in(Folder_of(real), Folder_of(real) + "/", tag, Name_of(real), found);
  const std::string recorded = Recorded_backup(tag);
  struct stat st;
  if (!recorded.empty() && Is_backup_of(Name_of(recorded), tag) &&
      lstat(recorded.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    found.push_back(
        {st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, recorded, st.st_dev, st.st_ino});
  else if (!recorded.empty())
    ::unlink(Record_path(tag).c_str());  // its backup was removed by hand
  std::vector<Found_backup> unique;
  for (const Found_backup& backup : found)
    if (std::none_of(unique.begin(), unique.end(), [&](const Found_backup& other) {
          return other.device == backup.device && other.inode == backup.inode;
        }))
      unique.push_back(backup);
  std::stable_sort(unique.begin(), unique.end(),
                   [](const Found_backup& a, const Found_backup& b) { return a.time < b.time; });
  std::vector<std::string> backups;
  for (Found_backup& backup : unique) backups.push_back(std::move(backup.path));
  return backups;
}

void Remove_backup(const std::string& backup) {
  const std::string name = Name_of(backup);
  const size_t mark = name.rfind(".kdbackup-");
  if (mark != std::string::npos && name.size() > mark + 17) {
    const std::string tag = name.substr(mark + 10, name.size() - mark - 17);
    if (Recorded_backup(tag) == Real_path(backup)) ::unlink(Record_path(tag).c_str());
  }
  Throw_unless(::unlink(backup.c_str()) == 0 || errno == ENOENT, Host_op::Write, backup);
  Sync_folder(Folder_of(backup), backup);
}
void Make_folder_here(const std::string& folder) {
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
    throw Host_error(Host_op::Create, folder, errno);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) throw Host_error(Host_op::Link, folder, "");
  Throw_unless(fd >= 0, Host_op::Create, folder);
  ::close(fd);
}

}  // namespace kd
