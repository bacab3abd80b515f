// Host files: reading whole or in pieces, and writing through a temporary file in the
// target's folder that replaces the target only when complete.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kd {

enum class Host_op { Open, Size, Read, Create, Write, Close, Replace };

// The one error of a host file operation: what was done, to which path, and why it failed.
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

// True for an existing regular file; folders, FIFOs and devices are not files to open.
bool Is_existing_file(const std::string& path);

// A host file open for reading.
class Host_reader {
 public:
  explicit Host_reader(const std::string& path);
  ~Host_reader();
  Host_reader(const Host_reader&) = delete;
  Host_reader& operator=(const Host_reader&) = delete;

  int64_t Size();
  // Reads exactly n bytes; a file that ends sooner is an error.
  void Read_exact(uint8_t* buffer, size_t n);
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
};

// The whole content of a host file.
std::vector<uint8_t> Read_host_file(const std::string& path);

// A host file being written: a temporary file until Commit replaces the target with it.
// Destroyed without Commit, it removes the temporary file and leaves the target as it was.
// A target that is a device or a FIFO is written in place; a symbolic link is followed.
class Host_writer {
 public:
  explicit Host_writer(const std::string& path);
  ~Host_writer();
  Host_writer(const Host_writer&) = delete;
  Host_writer& operator=(const Host_writer&) = delete;

  void Write(const uint8_t* data, size_t n);
  void Commit();

 private:
  void Discard();

  std::string path_;       // as the user named it, for messages
  std::string target_;     // the file that Commit replaces
  std::string temp_path_;  // empty when writing in place
  int fd_ = -1;
};

// Writes n bytes as the new content of a host file, all or nothing.
void Write_host_file(const std::string& path, const uint8_t* data, size_t n);

}  // namespace kd
