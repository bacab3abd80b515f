// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of host_temp. Differs from POSIX: a temporary file is held by its open
// handle, which shares no deletion, so that no other writer removes it; Ctrl+C, Ctrl+Break,
// a closed console, a logoff or a shutdown take the place of the ending signals: the console
// handler removes the temporary files through their handles, after any held write, and lets
// the process end as the system would. A kill (TerminateProcess) leaves them to the next
// writer of the same target. Folders are not put on disk (NTFS journals its names).
#include <algorithm>
#include <cerrno>
#include <vector>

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

// The temporary files being written, by their handles, for the console handler. The handler
// runs on a thread of its own: the lock keeps it out while the list changes and while a
// write must not be cut, and, once it holds it, keeps every such write from starting.
struct Temp_file {
  std::string path;
  HANDLE handle;
};
std::vector<Temp_file> temp_files;

CRITICAL_SECTION& Cleanup_lock() {  // recursive: held writes nest
  static CRITICAL_SECTION lock;     // initialized where it stays: it may not be copied
  static const bool initialized = (InitializeCriticalSection(&lock), true);
  (void)initialized;
  return lock;
}

// Marks the file for deletion when its last handle closes, which the process's end does.
void Delete_on_close(HANDLE handle) {
  FILE_DISPOSITION_INFO gone{TRUE};
  SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
}

BOOL WINAPI Remove_temp_files_and_end(DWORD) {
  EnterCriticalSection(&Cleanup_lock());  // never left: the process ends holding it
  for (const Temp_file& file : temp_files) Delete_on_close(file.handle);
  return FALSE;  // the next handler, at last the system's, ends the process
}

void Install_console_cleanup() {
  static const bool installed = SetConsoleCtrlHandler(Remove_temp_files_and_end, TRUE);
  (void)installed;
}

}  // namespace

Signals_blocked::Signals_blocked() { EnterCriticalSection(&Cleanup_lock()); }
Signals_blocked::~Signals_blocked() { LeaveCriticalSection(&Cleanup_lock()); }

void Sync_folder(const std::string& folder, const std::string&) {
  Before_write_step(Write_step::Sync_folder, folder);
}

int Rename_to_new_name(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  return Errno_of(GetLastError());
}

int Make_temp_file(const std::string& target, std::string& temp_path) {
  Install_console_cleanup();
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
    const Signals_blocked held;
    temp_files.push_back({path, handle});
    return Fd_of(handle);
  }
}

// Through the handle, which must still be open: no other handle may delete the file.
void Remove_temp_file(const std::string& temp_path, bool unlink_it) {
  const Signals_blocked held;
  const auto file = std::find_if(temp_files.begin(), temp_files.end(),
                                 [&](const Temp_file& f) { return f.path == temp_path; });
  if (file == temp_files.end()) return;
  if (unlink_it) Delete_on_close(file->handle);
  temp_files.erase(file);
}

std::string Real_path(const std::string& path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, full, nullptr);
  return n == 0 || n >= MAX_PATH * 4 ? path : Narrow(std::wstring(full, n));
}

}  // namespace kd
