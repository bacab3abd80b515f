// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/host_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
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
    case Host_op::Exists:
      return "host file exists";
  }
  return "cannot use";
}

struct Injected_fault {
  int error_number = 0;
  int skip = 0;
};
std::array<Injected_fault, 10> injected_faults{};

// Returns the injected error number when this call of op is the one to fail, or 0.
int Injected(Host_op op) {
  Injected_fault& fault = injected_faults[static_cast<size_t>(op)];
  if (fault.error_number == 0) return 0;
  if (fault.skip-- > 0) return 0;
  const int e = fault.error_number;
  fault = {};
  return e;
}

}  // namespace

// An injected fault fails the operation before it reaches the system.
void Fail_if_injected(Host_op op, const std::string& path) {
  if (const int e = Injected(op)) throw Host_error(op, path, e);
}
void Throw_unless(bool ok, Host_op op, const std::string& path) {
  if (!ok) throw Host_error(op, path, errno);
}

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

// The buffering is the same on both systems; Read_some is each system's.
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

std::vector<uint8_t> Read_host_file(const std::string& path) {
  Host_reader reader(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(reader.Size()));
  reader.Read_exact(bytes.data(), bytes.size());
  reader.Close();
  return bytes;
}

std::filesystem::path Host_path(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

std::string Path_text(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return {text.begin(), text.end()};
}

}  // namespace kd
