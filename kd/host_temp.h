// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files of host writes: made locked in the target's folder, removed when the
// process ends by SIGINT, SIGTERM, SIGHUP or SIGQUIT (on Windows Ctrl+C or a closed
// console), and when a kill left them, by the next writer of the same target; the signals
// held while a write must not be cut; names and folders put on disk; the write steps' test
// seam.
// No historical names: all ours.
#pragma once

#include <csignal>
#include <string>

#include "kd/host_file.h"

namespace kd {

// Test seam: called before each system call of a host write that writes bytes (with the
// temporary file's path, empty when writing in place), syncs a file or a folder, or renames.
// nullptr removes it.
enum class Write_step { Write, Sync_file, Rename, Sync_folder };
void Set_write_hook(void (*hook)(Write_step step, const std::string& path));
void Before_write_step(Write_step step, const std::string& path);

// The folder of a path ("." for a bare name) and its last part; the path with every
// symbolic link resolved (the path itself when that fails).
std::string Folder_of(const std::string& path);
std::string Name_of(const std::string& path);
std::string Real_path(const std::string& path);

// Puts a folder's entries on disk (a renamed or new file's name); a file system that cannot
// sync folders needs no more. Host_error (Write, path) when it fails.
void Sync_folder(const std::string& folder, const std::string& path);

// "." + name + kind, or short_kind where that would leave no room for six more characters.
std::string Hidden_prefix(const std::string& name, const std::string& kind,
                          const std::string& short_kind);
// The temporary file of a write of "NAME": ".NAME.kd-XXXXXX" (for a name too long for that,
// ".kdXXXXXX").
std::string Temp_prefix(const std::string& name);
std::string Random_suffix();  // six letters and digits

// Gives a file a name where none is, never replacing one; the errno of a failure, or 0.
int Rename_to_new_name(const std::string& from, const std::string& to);

// Creates a temporary file for target in its folder, locked for as long as it is open, and
// registered so that an ending signal removes it; removes first those a killed writer left.
// The file's descriptor, or -1 with errno.
int Make_temp_file(const std::string& target, std::string& temp_path);
// Forgets a temporary file (it has its name now), or removes it.
void Remove_temp_file(const std::string& temp_path, bool unlink_it);

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT until destroyed; one that came meanwhile takes
// effect then. On Windows it holds the console handler of Ctrl+C and a closed console
// (host_temp_win32.cpp).
class Signals_blocked {
 public:
  Signals_blocked();
  ~Signals_blocked();
  Signals_blocked(const Signals_blocked&) = delete;
  Signals_blocked& operator=(const Signals_blocked&) = delete;

 private:
#ifndef _WIN32
  sigset_t old_;
#endif
};

}  // namespace kd
