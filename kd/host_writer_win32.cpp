// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of host_writer. Differs from POSIX: every write goes through a temporary
// file renamed over the target by its handle; nothing is written in place, so no backups
// are made or found, and a file with several hard links gets a new file under the name
// written (its other names keep the old content); a symbolic link at the target is replaced
// by the file, not followed; the new file has the folder's default permissions.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kd/host_win32.h"
#include "kd/host_writer.h"

namespace kd {

Host_writer::Host_writer(const std::string& path, Links links, Target target, Backup backup,
                         Sync sync)
    : path_(path),
      target_(path),
      new_only_(target == Target::New),
      make_backup_(backup == Backup::Make),
      on_disk_(sync == Sync::On_disk) {
  Fail_if_injected(Host_op::Create, path);
  const Path_kind kind = Entry_kind(path);
  if (kind == Path_kind::Unknown) throw Host_error(Host_op::Create, path, errno);
  if (kind != Path_kind::Missing) {
    if (new_only_) throw Host_error(Host_op::Exists, path, "");
    if (kind == Path_kind::Link && links == Links::Refuse) throw Host_error(Host_op::Link, path, "");
    if (kind == Path_kind::Folder) throw Host_error(Host_op::Write, path, EISDIR);
    // Writable as it stands, as the shell's ">>" would find it.
    const HANDLE existing = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) Throw_win32(Host_op::Write, path);
    CloseHandle(existing);
  }
  fd_ = Make_temp_file(path, temp_path_);
  if (fd_ < 0) throw Host_error(kind == Path_kind::Missing ? Host_op::Create : Host_op::Write, path, errno);
}

Host_writer::~Host_writer() { Discard(); }

// The temporary file is removed through its handle, before the handle closes.
void Host_writer::Discard() {
  if (!temp_path_.empty()) Remove_temp_file(temp_path_, true);
  temp_path_.clear();
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

void Host_writer::Write_all(const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    Before_write_step(Write_step::Write, temp_path_);
    DWORD put = 0;
    if (!WriteFile(Handle_of(fd_), data + done, static_cast<DWORD>(std::min(n - done, Io_piece)), &put, nullptr))
      Throw_win32(Host_op::Write, path_);
    done += put;
  }
}

void Host_writer::Write_out() {
  Flush();
  // On disk before its name is: a power cut after the rename must not leave an empty file.
  if (on_disk_) {
    Before_write_step(Write_step::Sync_file, temp_path_);
    if (!FlushFileBuffers(Handle_of(fd_))) Throw_win32(Host_op::Write, path_);
  }
  Fail_if_injected(Host_op::Close, path_);
  written_out_ = true;
}

// Renamed by its own handle, which stays open until then, so that no other writer takes it
// for a killed one's; held, so that Ctrl+C between the rename and its forgetting does not
// delete the file under its new name.
void Host_writer::Rename_into_place() {
  if (temp_path_.empty()) return;
  Fail_if_injected(Host_op::Replace, path_);
  Before_write_step(Write_step::Rename, temp_path_);
  const Signals_blocked held;
  const std::wstring to = Wide(Real_path(target_));
  std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = !new_only_;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, to.data(), rename->FileNameLength);
  if (!SetFileInformationByHandle(Handle_of(fd_), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
    const DWORD error = GetLastError();
    if (new_only_ && Errno_of(error) == EEXIST) throw Host_error(Host_op::Exists, path_, "");
    Throw_win32(Host_op::Replace, path_, error);
  }
  Remove_temp_file(temp_path_, false);
  temp_path_.clear();
  _close(fd_);  // its bytes are on disk: nothing is left to fail
  fd_ = -1;
}

void Host_writer::Sync_target_folder() const {
  if (on_disk_ && temp_path_.empty()) Sync_folder(Folder_of(target_), path_);
}

std::string Host_writer::Keep_old() const {
  if (temp_path_.empty() || Entry_kind(target_) != Path_kind::Regular) return "";
  const std::string prefix = Folder_of(target_) + "/" + Temp_prefix(Name_of(target_));
  for (int tries = 0; tries < 100; ++tries) {
    const std::string kept = prefix + Random_suffix();
    if (CreateHardLinkW(Wide(kept).c_str(), Wide(target_).c_str(), nullptr)) return kept;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

void Host_writer::Put_back(const std::string& kept) const {
  if (kept.empty())
    DeleteFileW(Wide(target_).c_str());
  else
    MoveFileExW(Wide(kept).c_str(), Wide(target_).c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string Backup_records_folder() { return ""; }

std::vector<std::string> Backups_of(const std::string&) { return {}; }

void Remove_backup(const std::string& backup) {
  if (!DeleteFileW(Wide(backup).c_str()) && Errno_of(GetLastError()) != ENOENT)
    Throw_win32(Host_op::Write, backup);
}

void Make_folder_here(const std::string& folder) {
  if (CreateDirectoryW(Wide(folder).c_str(), nullptr)) return;
  const DWORD error = GetLastError();
  const Path_kind kind = Entry_kind(folder);
  if (kind == Path_kind::Link) throw Host_error(Host_op::Link, folder, "");
  if (kind != Path_kind::Folder) Throw_win32(Host_op::Create, folder, error);
}

}  // namespace kd
