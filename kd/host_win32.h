// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows sides of the host rooms share: paths as UTF-16, the system's errors as
// Host_error, descriptors over handles. For the host_*_win32.cpp files, and the tests that
// start Windows processes.
#pragma once

#include <windows.h>

#include <string>

#include "kd/host_file.h"

namespace kd {

// A UTF-8 path as Windows takes it, and back.
std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// Host_error of op on path with the system's text for error.
[[noreturn]] void Throw_win32(Host_op op, const std::string& path, DWORD error = GetLastError());
// errno for the system's error, for callers that read it after Missing or Unknown.
int Errno_of(DWORD error);

// Descriptors of the C runtime over handles, so that the rooms' interface keeps its ints.
int Fd_of(HANDLE handle);
HANDLE Handle_of(int fd);

}  // namespace kd
