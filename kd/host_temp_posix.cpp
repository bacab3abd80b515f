// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of host_temp: temporary files locked with flock, removed by the ending
// signals' handler.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "kd/host_temp.h"

namespace kd {
namespace {

// Whose temporary files they are cannot be told by the short prefix.
bool Names_its_file(const std::string& prefix) { return prefix.back() == '-'; }

// The temporary files being written, for the signal handler: fixed buffers, because a
// handler may not allocate. Signals are blocked while a buffer changes.
constexpr int Max_temp_files = 32;  // the parts of a split, and a few more
char temp_files[Max_temp_files][PATH_MAX];
volatile sig_atomic_t temp_file_used[Max_temp_files];
constexpr int Cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void Remove_temp_files_and_die(int signal_number) {
  for (int i = 0; i < Max_temp_files; ++i)
    if (temp_file_used[i]) ::unlink(temp_files[i]);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Installs the handler once, for the signals whose action is still the default one: a
// signal that the program ignores or handles itself stays as it is.
void Install_signal_cleanup() {
  static const bool installed = [] {
    for (int signal_number : Cleanup_signals) {
      struct sigaction current {};
      if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        continue;
      struct sigaction action {};
      action.sa_handler = Remove_temp_files_and_die;
      sigemptyset(&action.sa_mask);
      sigaction(signal_number, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// Whether the open file fd is still the one named path.
bool Still_named(int fd, const std::string& path) {
  struct stat open_st, named_st;
  return fstat(fd, &open_st) == 0 && lstat(path.c_str(), &named_st) == 0 &&
         open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

// Removes the temporary files of the target that killed writers left: a writer holds a lock
// on its temporary file for as long as it lives.
void Remove_left_temp_files(const std::string& folder, const std::string& prefix) {
  if (!Names_its_file(prefix)) return;  // whose they are, is unknown
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && Still_named(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
  closedir(dir);
}
}  // namespace

Signals_blocked::Signals_blocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : Cleanup_signals) sigaddset(&set, signal_number);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

Signals_blocked::~Signals_blocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }


// Puts a folder's entries on disk (a renamed or new file's name); a file system that cannot
// sync folders needs no more.
void Sync_folder(const std::string& folder, const std::string& path) {
  Before_write_step(Write_step::Sync_folder, folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int e = errno;
  ::close(fd);
  if (!ok) throw Host_error(Host_op::Write, path, e);
}


// Gives a file a name where none is, never replacing one; the errno of a failure, or 0.
int Rename_to_new_name(const std::string& from, const std::string& to) {
  int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it
    result = ::link(from.c_str(), to.c_str());
    if (result == 0) ::unlink(from.c_str());
  }
  return result == 0 ? 0 : errno;
}

// Creates a temporary file for the target in its folder, locked for as long as this process
// lives, and registers it for the handler.
int Make_temp_file(const std::string& target, std::string& temp_path) {
  Install_signal_cleanup();
  const std::string folder = Folder_of(target);
  const std::string prefix = Temp_prefix(Name_of(target));
  Remove_left_temp_files(folder, prefix);
  std::string pattern = folder + "/" + prefix + "XXXXXX";
  if (pattern.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  Signals_blocked blocked;
  int slot = 0;
  while (slot < Max_temp_files && temp_file_used[slot]) ++slot;
  for (;;) {
    std::string path = pattern;
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Another writer may have taken the file for a left one before the lock: then take another.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !Still_named(fd, path)) {
      ::close(fd);
      continue;
    }
    temp_path = path;
    if (slot < Max_temp_files) {
      std::memcpy(temp_files[slot], path.c_str(), path.size() + 1);
      temp_file_used[slot] = 1;
    }
    return fd;
  }
}

void Remove_temp_file(const std::string& temp_path, bool unlink_it) {
  Signals_blocked blocked;
  if (unlink_it) ::unlink(temp_path.c_str());
  for (int i = 0; i < Max_temp_files; ++i)
    if (temp_file_used[i] && temp_path == temp_files[i]) temp_file_used[i] = 0;
}
std::string Real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  const std::string real_path = real ? real : path;
  std::free(real);
  return real_path;
}

}  // namespace kd
