// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/host_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kd {
namespace {

const char* Op_text(Host_op op) {
  switch (op) {
    case Host_op::Open:
      return "cannot open";
    case Host_op::Size:
      return "cannot get the size of";
    case Host_op::Read:
      return "cannot read";
    case Host_op::Create:
      return "cannot create";
    case Host_op::Write:
      return "cannot write";
    case Host_op::Close:
      return "cannot close";
    case Host_op::Replace:
      return "cannot replace";
    case Host_op::Link:
      return "will not write through a symbolic link";
    case Host_op::Fifo:
      return "no reader on FIFO";
  }
  return "cannot use";
}

struct Injected_fault {
  int error_number = 0;
  int skip = 0;
};
std::array<Injected_fault, 9> injected_faults{};

// Returns the injected error number when this call of op is the one to fail, or 0.
int Injected(Host_op op) {
  Injected_fault& fault = injected_faults[static_cast<size_t>(op)];
  if (fault.error_number == 0) return 0;
  if (fault.skip-- > 0) return 0;
  const int e = fault.error_number;
  fault = {};
  return e;
}

// An injected fault fails the operation before it reaches the system.
void Fail_if_injected(Host_op op, const std::string& path) {
  if (const int e = Injected(op)) throw Host_error(op, path, e);
}

void Check(bool ok, Host_op op, const std::string& path) {
  if (!ok) throw Host_error(op, path, errno);
}

std::string Folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void (*write_hook)(const std::string&) = nullptr;

constexpr size_t Io_piece = 65536;  // bytes per system call of buffered reading and writing

// The temporary files being written, for the signal handler: fixed buffers, because a
// handler may not allocate. Signals are blocked while a buffer changes.
constexpr int Max_temp_files = 4;
char temp_files[Max_temp_files][PATH_MAX];
volatile sig_atomic_t temp_file_used[Max_temp_files];
constexpr int Cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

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

// Holds the given signals until destroyed; one that came meanwhile takes effect then.
class Signals_blocked {
 public:
  explicit Signals_blocked(std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP}) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : signals) sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~Signals_blocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Creates a temporary file in folder under a name of fixed length, so that any target
// name the file system allows can still be written, and registers it for the handler.
int Make_temp_file(const std::string& folder, std::string& temp_path) {
  Install_signal_cleanup();
  std::string pattern = folder + "/.kdXXXXXX";
  if (pattern.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  Signals_blocked blocked;
  int slot = 0;
  while (slot < Max_temp_files && temp_file_used[slot]) ++slot;
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temp_path = pattern;
  if (slot < Max_temp_files) {
    std::memcpy(temp_files[slot], pattern.c_str(), pattern.size() + 1);
    temp_file_used[slot] = 1;
  }
  return fd;
}

void Remove_temp_file(const std::string& temp_path, bool unlink_it) {
  Signals_blocked blocked;
  if (unlink_it) ::unlink(temp_path.c_str());
  for (int i = 0; i < Max_temp_files; ++i)
    if (temp_file_used[i] && temp_path == temp_files[i]) temp_file_used[i] = 0;
}

// Copies the old content of a file about to be rewritten in place into a hidden file beside
// it (.kdbackupXXXXXX), on disk before the rewrite starts, so that a crash or a power cut in
// the middle loses nothing. Returns its path, or "" where none can be made: the folder
// takes no new file, or the file cannot be read.
std::string Make_backup(const std::string& file) {
  char* real = realpath(file.c_str(), nullptr);
  const std::string real_file = real ? real : file;
  std::free(real);
  std::string backup = Folder_of(real_file) + "/.kdbackupXXXXXX";
  const int in = ::open(real_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "";
  const int out = backup.size() < PATH_MAX ? mkostemp(backup.data(), O_CLOEXEC) : -1;
  if (out < 0) {
    const int e = errno;
    ::close(in);
    if (e == EACCES || e == EPERM || e == EROFS || backup.size() >= PATH_MAX) return "";
    throw Host_error(Host_op::Create, backup, e);
  }
  std::vector<uint8_t> buffer(Io_piece);
  bool ok = true;
  for (ssize_t got; ok && (got = ::read(in, buffer.data(), buffer.size())) != 0;) {
    ok = got > 0 || errno == EINTR;
    for (ssize_t done = 0; ok && got > 0 && done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      ok = put >= 0 || errno == EINTR;
      if (put > 0) done += put;
    }
  }
  const int e = errno;
  ok = ok && fsync(out) == 0;
  ::close(in);
  ::close(out);
  if (!ok) {
    ::unlink(backup.c_str());
    throw Host_error(Host_op::Write, backup, e);
  }
  return backup;
}

mode_t New_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Host_error::Host_error(Host_op op, std::string path, std::string reason)
    : std::runtime_error(reason.empty() ? std::string(Op_text(op)) + ": " + path
                                        : std::string(Op_text(op)) + " " + path + ": " + reason),
      op(op),
      path(std::move(path)),
      reason(std::move(reason)) {}

Host_error::Host_error(Host_op op, std::string path, int error_number)
    : Host_error(op, std::move(path), std::strerror(error_number)) {}

void Inject_host_fault(Host_op op, int error_number, int skip) {
  injected_faults[static_cast<size_t>(op)] = {error_number, skip};
}

bool Host_fault_pending() {
  for (const auto& fault : injected_faults)
    if (fault.error_number != 0) return true;
  return false;
}

void Clear_host_faults() { injected_faults.fill({}); }

bool Is_existing_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Host_reader::Host_reader(const std::string& path) : path_(path) {
  Fail_if_injected(Host_op::Open, path);
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  Check(fd_ >= 0, Host_op::Open, path);
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

Host_reader::~Host_reader() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t Host_reader::Size() {
  Fail_if_injected(Host_op::Size, path_);
  struct stat st;
  Check(fstat(fd_, &st) == 0, Host_op::Size, path_);
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    Check(ioctl(fd_, BLKGETSIZE64, &bytes) == 0, Host_op::Size, path_);
    return static_cast<int64_t>(bytes);
  }
  return st.st_size;
}

// Reads at least one byte: a file that ends sooner than its size is an error.
size_t Host_reader::Read_some(uint8_t* into, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, n);
    if (got < 0 && errno == EINTR) continue;
    Check(got >= 0, Host_op::Read, path_);
    if (got == 0) throw Host_error(Host_op::Read, path_, "the file ended before its size");
    return static_cast<size_t>(got);
  }
}

void Host_reader::Read_exact(uint8_t* buffer, size_t n) {
  Fail_if_injected(Host_op::Read, path_);
  size_t done = 0;
  while (done < n) {
    if (buffer_at_ == buffer_end_) {
      if (n - done >= Io_piece) {  // large reads skip the buffer
        done += Read_some(buffer + done, n - done);
        continue;
      }
      buffer_.resize(Io_piece);
      buffer_at_ = buffer_end_ = 0;
      buffer_end_ = Read_some(buffer_.data(), Io_piece);
    }
    const size_t take = std::min(n - done, buffer_end_ - buffer_at_);
    std::memcpy(buffer + done, buffer_.data() + buffer_at_, take);
    buffer_at_ += take;
    done += take;
  }
}

void Host_reader::Close() {
  if (fd_ < 0) return;
  const int result = ::close(fd_);
  fd_ = -1;
  Fail_if_injected(Host_op::Close, path_);
  Check(result == 0, Host_op::Close, path_);
}

std::vector<uint8_t> Read_host_file(const std::string& path) {
  Host_reader reader(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(reader.Size()));
  reader.Read_exact(bytes.data(), bytes.size());
  reader.Close();
  return bytes;
}

Host_writer::Host_writer(const std::string& path, Links links) : path_(path) {
  Fail_if_injected(Host_op::Create, path);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) && links == Links::Refuse) throw Host_error(Host_op::Link, path, "");
    Open_existing(links, S_ISLNK(st.st_mode));
    return;
  }
  Check(errno == ENOENT, Host_op::Create, path);
  target_ = path;
  fd_ = Make_temp_file(Folder_of(path), temp_path_);
  Check(fd_ >= 0, Host_op::Create, path);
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
  Check(fd_ >= 0, Host_op::Write, path_);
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
  fd_ = Make_temp_file(Folder_of(target), temp_path_);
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

void Host_writer::Write(const uint8_t* data, size_t n) {
  Fail_if_injected(Host_op::Write, path_);
  written_ += static_cast<int64_t>(n);
  if (collect_) {
    pending_.insert(pending_.end(), data, data + n);
    return;
  }
  if (pending_.empty() && n >= Io_piece) {  // large writes skip the buffer
    Write_all(data, n);
    return;
  }
  pending_.insert(pending_.end(), data, data + n);
  if (pending_.size() >= Io_piece) Flush();
}

void Host_writer::Write_all(const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (write_hook) write_hook(temp_path_);
    const ssize_t put = ::write(fd_, data + done, std::min(n - done, Io_piece));
    if (put < 0 && errno == EINTR) continue;
    Check(put >= 0, Host_op::Write, path_);
    done += static_cast<size_t>(put);
  }
}

void Host_writer::Flush() {
  Write_all(pending_.data(), pending_.size());
  pending_.clear();
}

// Rewrites a file or a disk in place: signals wait until the last byte and the new end are
// written (a signal in the middle would leave it torn), and the old content waits in a
// backup beside it meanwhile.
void Host_writer::Write_in_place() {
  const Signals_blocked held({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
  const std::string backup = truncate_ ? Make_backup(path_) : "";
  try {
    Flush();
    if (truncate_) Check(ftruncate(fd_, written_) == 0, Host_op::Write, path_);
    Check(fsync(fd_) == 0 || errno == EINVAL, Host_op::Write, path_);
  } catch (const Host_error& e) {
    if (backup.empty()) throw;
    throw Host_error(e.op, e.path, e.reason + "; the old content is in " + backup);
  }
  if (!backup.empty()) ::unlink(backup.c_str());
}

void Host_writer::Commit() {
  if (collect_) {
    Write_in_place();
  } else {
    Flush();
  }
  const int result = ::close(fd_);
  fd_ = -1;
  Fail_if_injected(Host_op::Close, path_);
  Check(result == 0, Host_op::Close, path_);
  if (temp_path_.empty()) return;  // written in place
  Fail_if_injected(Host_op::Replace, path_);
  Check(::rename(temp_path_.c_str(), target_.c_str()) == 0, Host_op::Replace, path_);
  Remove_temp_file(temp_path_, false);
  temp_path_.clear();
}

void Set_write_hook(void (*hook)(const std::string& temp_path)) { write_hook = hook; }

void Write_host_file(const std::string& path, const uint8_t* data, size_t n, Links links) {
  Host_writer writer(path, links);
  writer.Write(data, n);
  writer.Commit();
}

}  // namespace kd
