// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of host_file: what is at a path, reading, the image lock, mapped pages.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "kd/host_file.h"
#include "kd/kd_state.h"

namespace kd {

Path_kind Kind_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Path_kind::Missing : Path_kind::Unknown;
  if (S_ISREG(st.st_mode)) return Path_kind::Regular;
  if (S_ISDIR(st.st_mode)) return Path_kind::Folder;
  if (S_ISFIFO(st.st_mode)) return Path_kind::Fifo;
  if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) return Path_kind::Device;
  return Path_kind::Other;
}

Path_kind Entry_kind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Path_kind::Missing : Path_kind::Unknown;
  return S_ISLNK(st.st_mode) ? Path_kind::Link : Kind_of(path);
}

Host_reader::Host_reader(const std::string& path) : path_(path) {
  Fail_if_injected(Host_op::Open, path);
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  Throw_unless(fd_ >= 0, Host_op::Open, path);
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

Host_reader::~Host_reader() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t Host_reader::Size() {
  Fail_if_injected(Host_op::Size, path_);
  struct stat st;
  Throw_unless(fstat(fd_, &st) == 0, Host_op::Size, path_);
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    Throw_unless(ioctl(fd_, BLKGETSIZE64, &bytes) == 0, Host_op::Size, path_);
    return static_cast<int64_t>(bytes);
  }
  return st.st_size;
}

// Reads at least one byte: a file that ends sooner than its size is an error.
size_t Host_reader::Read_some(uint8_t* into, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, n);
    if (got < 0 && errno == EINTR) continue;
    Throw_unless(got >= 0, Host_op::Read, path_);
    if (got == 0) throw Host_error(Host_op::Read, path_, "the file ended before its size");
    return static_cast<size_t>(got);
  }
}

void Host_reader::Close() {
  if (fd_ < 0) return;
  const int result = ::close(fd_);
  fd_ = -1;
  Fail_if_injected(Host_op::Close, path_);
  Throw_unless(result == 0, Host_op::Close, path_);
}

std::optional<File_identity> Identity_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return File_identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

namespace {

// Takes the lock on fd, trying for a second before it says that it waits; the errno of a
// failure, or 0.
int Take_lock(int fd, bool exclusive, const std::function<void()>& waiting, bool& said) {
  const int operation = exclusive ? LOCK_EX : LOCK_SH;
  for (int tries = 0; !said && tries < 100; ++tries) {
    if (flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!said && waiting) waiting();
  said = true;
  while (flock(fd, operation) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

}  // namespace

int Lock_host_file(const std::string& path, bool exclusive, const std::function<void()>& waiting,
                   bool& missing) {
  bool said = false;  // the wait is told once, also when the file was replaced meanwhile
  missing = false;
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      missing = errno == ENOENT || errno == ENOTDIR;
      return -1;
    }
    struct stat locked;
    if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      return -1;
    }
    if (const int e = Take_lock(fd, exclusive, waiting, said)) {
      ::close(fd);
      throw Host_error(Host_op::Open, path, e);
    }
    // A writer that held the lock has replaced the file: the lock must be on the new one.
    struct stat now;
    if (stat(path.c_str(), &now) != 0) {
      missing = errno == ENOENT || errno == ENOTDIR;
      ::close(fd);
      return -1;
    }
    if (now.st_dev == locked.st_dev && now.st_ino == locked.st_ino) return fd;
    ::close(fd);
  }
}

void Unlock_host_file(int fd) { ::close(fd); }  // closing releases the lock

std::string Host_name_key(const std::string& name) { return name; }

void Prepare_console(int&, char**&) {}

void* Map_pages(size_t n) {
  void* mapped = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  // One call for every page rather than a fault per page; without it (before Linux 5.14)
  // the pages come as they are touched.
  madvise(mapped, n, MADV_POPULATE_WRITE);
  return mapped;
}

void Unmap_pages(void* p, size_t n) { munmap(p, n); }

}  // namespace kd
