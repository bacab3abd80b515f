// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of host_temp. Differs from POSIX: a temporary file is held by its open
// handle, which shares no deletion, so that no other writer removes it; there are no
// signals to hold, and Ctrl+C or a closed console ends the process without removing its
// temporary files: the next writer of the same target removes them. Folders are not put on
// disk (NTFS journals its names).
#include <cerrno>

#include "kd/host_temp.h"
#include "kd/host_win32.h"

namespace kd {
namespace {

// Whose temporary files they are cannot be told by the short prefix.
bool Names_its_file(const std::string& prefix) { return prefix.back() == '-'; }

// Removes the temporary files of the target that killed writers left: a live writer's
// handle refuses the deletion.
void Remove_left_temp_files(const std::string& folder, const std::string& prefix) {
  if (!Names_its_file(prefix)) return;  // whose they are, is unknown
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(folder + "/" + prefix + "??????").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name.size() == prefix.size() + 6) DeleteFileW(Wide(folder + "/" + name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

Signals_blocked::Signals_blocked() = default;
Signals_blocked::~Signals_blocked() = default;

void Sync_folder(const std::string& folder, const std::string&) {
  Before_write_step(Write_step::Sync_folder, folder);
}

int Rename_to_new_name(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  return Errno_of(GetLastError());
}

int Make_temp_file(const std::string& target, std::string& temp_path) {
  const std::string folder = Folder_of(target);
  const std::string prefix = Temp_prefix(Name_of(target));
  Remove_left_temp_files(folder, prefix);
  for (;;) {
    const std::string path = folder + "/" + prefix + Random_suffix();
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      errno = Errno_of(error);
      return -1;
    }
    temp_path = path;
    return Fd_of(handle);
  }
}

void Remove_temp_file(const std::string& temp_path, bool unlink_it) {
  if (unlink_it) DeleteFileW(Wide(temp_path).c_str());
}

std::string Real_path(const std::string& path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, full, nullptr);
  return n == 0 || n >= MAX_PATH * 4 ? path : Narrow(std::wstring(full, n));
}

}  // namespace kd
