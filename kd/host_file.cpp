#include "kd/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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
  }
  return "cannot use";
}

struct Injected_fault {
  int error_number = 0;
  int skip = 0;
};
std::array<Injected_fault, 7> injected_faults{};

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

// The mode a newly created file gets, or the mode of the file it replaces.
mode_t Mode_for(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Host_error::Host_error(Host_op op, std::string path, std::string reason)
    : std::runtime_error(std::string(Op_text(op)) + " " + path + ": " + reason),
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
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd_ >= 0, Host_op::Open, path);
}

Host_reader::~Host_reader() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t Host_reader::Size() {
  Fail_if_injected(Host_op::Size, path_);
  struct stat st;
  Check(fstat(fd_, &st) == 0, Host_op::Size, path_);
  return st.st_size;
}

void Host_reader::Read_exact(uint8_t* buffer, size_t n) {
  Fail_if_injected(Host_op::Read, path_);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd_, buffer + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    Check(got >= 0, Host_op::Read, path_);
    if (got == 0) throw Host_error(Host_op::Read, path_, "the file ended before its size");
    done += static_cast<size_t>(got);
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

Host_writer::Host_writer(const std::string& path) : path_(path) {
  Fail_if_injected(Host_op::Create, path);
  // Through a symbolic link the file it points to is replaced, and the link stays.
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // A device or a FIFO cannot be replaced by renaming, and must not be: it is written in place.
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    Check(fd_ >= 0, Host_op::Create, path);
    return;
  }
  target_ = target;
  const auto slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = Folder_of(target) + "/." + base + ".XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  Check(fd_ >= 0, Host_op::Create, path);
  temp_path_ = pattern;
  if (fchmod(fd_, Mode_for(target)) != 0) {
    const int e = errno;
    Discard();
    throw Host_error(Host_op::Create, path, e);
  }
}

Host_writer::~Host_writer() { Discard(); }

void Host_writer::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

void Host_writer::Write(const uint8_t* data, size_t n) {
  Fail_if_injected(Host_op::Write, path_);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd_, data + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    Check(put >= 0, Host_op::Write, path_);
    done += static_cast<size_t>(put);
  }
}

void Host_writer::Commit() {
  const int result = ::close(fd_);
  fd_ = -1;
  Fail_if_injected(Host_op::Close, path_);
  Check(result == 0, Host_op::Close, path_);
  if (temp_path_.empty()) return;  // written in place
  Fail_if_injected(Host_op::Replace, path_);
  Check(::rename(temp_path_.c_str(), target_.c_str()) == 0, Host_op::Replace, path_);
  temp_path_.clear();
}

void Write_host_file(const std::string& path, const uint8_t* data, size_t n) {
  Host_writer writer(path);
  writer.Write(data, n);
  writer.Commit();
}

}  // namespace kd
