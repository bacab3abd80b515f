// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of host_file: what is at a path, reading, the image lock, pages.
// Differs from POSIX: the image lock is on a file beside the image (Lock_path_of), taken
// with LockFileEx; there are no FIFOs and no block devices to read.
#include "kd/host_temp.h"
#include "kd/host_win32.h"
#include "kd/kd_state.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace kd {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                      nullptr);
  return utf8;
}

int Errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// The system's own text for an error, as strerror gives it on POSIX.
void Throw_win32(Host_op op, const std::string& path, DWORD error) {
  // Said in these words on every Windows: its own text (English only where it has English)
  // would fall back to "Permission denied", which sends the user to the file's rights.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    throw Host_error(op, path, "another program has it open");
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
                 nullptr);
  std::string reason = text ? text : std::strerror(Errno_of(error));
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  throw Host_error(op, path, reason);
}

int Fd_of(HANDLE handle) { return _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY); }
HANDLE Handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

namespace {

Path_kind Kind_of_attributes(DWORD attributes) {
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? Path_kind::Folder : Path_kind::Regular;
}

Path_kind Missing_or_unknown() {
  const DWORD error = GetLastError();
  errno = Errno_of(error);
  return errno == ENOENT ? Path_kind::Missing : Path_kind::Unknown;
}

HANDLE Open_for_reading(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Path_kind Kind_of(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Missing_or_unknown();
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Kind_of_attributes(attributes);
  // A link: what it leads to.
  const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Missing_or_unknown();
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return ok ? Kind_of_attributes(info.dwFileAttributes) : Path_kind::Unknown;
}

Path_kind Entry_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Missing_or_unknown();
  return attributes & FILE_ATTRIBUTE_REPARSE_POINT ? Path_kind::Link : Kind_of_attributes(attributes);
}

Host_reader::Host_reader(const std::string& path) : path_(path) {
  Fail_if_injected(Host_op::Open, path);
  const HANDLE handle = Open_for_reading(path);
  if (handle == INVALID_HANDLE_VALUE) Throw_win32(Host_op::Open, path);
  fd_ = Fd_of(handle);
}

Host_reader::~Host_reader() {
  if (fd_ >= 0) _close(fd_);
}

int64_t Host_reader::Size() {
  Fail_if_injected(Host_op::Size, path_);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle_of(fd_), &size)) Throw_win32(Host_op::Size, path_);
  return size.QuadPart;
}

// Reads at least one byte: a file that ends sooner than its size is an error.
size_t Host_reader::Read_some(uint8_t* into, size_t n) {
  DWORD got = 0;
  if (!ReadFile(Handle_of(fd_), into, static_cast<DWORD>(std::min(n, Io_piece)), &got, nullptr))
    Throw_win32(Host_op::Read, path_);
  if (got == 0) throw Host_error(Host_op::Read, path_, "the file ended before its size");
  return got;
}

void Host_reader::Close() {
  if (fd_ < 0) return;
  const int result = _close(fd_);
  fd_ = -1;
  Fail_if_injected(Host_op::Close, path_);
  if (result != 0) throw Host_error(Host_op::Close, path_, errno);
}

namespace {

std::optional<File_identity> Identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // FILETIME counts 100 ns from 1601.
  const int64_t ticks = static_cast<int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                        info.ftLastWriteTime.dwLowDateTime;
  return File_identity{info.dwVolumeSerialNumber,
                       static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                       static_cast<int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
                       ticks / 10000000, ticks % 10000000 * 100};
}

}  // namespace

std::optional<File_identity> Identity_of(const std::string& path) {
  const HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = Identity_of_handle(handle);
  CloseHandle(handle);
  return identity;
}

namespace {

// Where an image's lock is held: a file beside it, ".NAME.kdlock", made by the first locker
// and kept, never removed (a removal could let two lockers hold two different files). Not
// the image itself: a file that is open, locked or not, cannot be replaced by a rename.
// A temporary file's second name (Commit_all's hold on an old file) is not held at all: it
// is a link of the file about to be replaced, which an open handle would keep in place, and a
// lock file beside it would stay after it.
std::string Lock_path_of(const std::string& path) {
  const std::string name = Name_of(path);
  const size_t n = name.size();
  // Temp_prefix's names: ".NAME.kd-XXXXXX", ".kdXXXXXX".
  const bool temporary = (n > 10 && name[0] == '.' && name.compare(n - 10, 4, ".kd-") == 0) ||
                         (n == 9 && name.rfind(".kd", 0) == 0);
  return temporary ? "" : Folder_of(path) + "/." + name + ".kdlock";
}

// The lock file open, or, where the folder takes no new file (nobody writes the image
// there either), the image itself.
HANDLE Open_lock_file(const std::string& path) {
  const std::string lock_path = Lock_path_of(path);
  if (lock_path.empty()) return INVALID_HANDLE_VALUE;
  const HANDLE handle = CreateFileW(Wide(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  return handle != INVALID_HANDLE_VALUE ? handle : Open_for_reading(path);
}

}  // namespace

int Lock_host_file(const std::string& path, bool exclusive, const std::function<void()>& waiting,
                   bool& missing) {
  missing = false;
  const Path_kind kind = Kind_of(path);
  if (kind != Path_kind::Regular) {
    missing = kind == Path_kind::Missing;
    return -1;
  }
  const HANDLE handle = Open_lock_file(path);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const DWORD flags = exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  OVERLAPPED whole{};
  for (int tries = 0; tries < 100; ++tries) {
    if (LockFileEx(handle, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
      return Fd_of(handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waiting) waiting();
  if (!LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    Throw_win32(Host_op::Open, path, error);
  }
  // The image may have gone while we waited, as a locked file's name may on POSIX.
  if (Kind_of(path) != Path_kind::Missing) return Fd_of(handle);
  missing = true;
  CloseHandle(handle);
  return -1;
}

void Unlock_host_file(int fd) { _close(fd); }  // closing releases the lock

std::string Host_name_key(const std::string& name) {
  std::wstring wide = Wide(name);
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                wide.data(), static_cast<int>(wide.size()), nullptr, nullptr, 0);
  return Narrow(wide);
}

// Names and listings are UTF-8; a console left on its OEM code page would garble them, and
// arguments in the ANSI code page would lose every Cyrillic letter of a path. The standard
// streams carry files' bytes (add -, get -): in the C runtime's text mode a CR would be
// added before every LF and a ^Z would end the input.
void Prepare_console(int& argc, char**& argv) {
  SetConsoleOutputCP(CP_UTF8);
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return;
  static std::vector<std::string> arguments;  // for the program's whole life, as argv is
  static std::vector<char*> pointers;
  for (int i = 0; i < n; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = n;
  argv = pointers.data();
}

void* Map_pages(size_t n) {
  void* pages = VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
  return pages;
}

void Unmap_pages(void* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }

}  // namespace kd
