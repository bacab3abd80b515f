// SPDX-License-Identifier: GPL-3.0-or-later
// A program run as a process on Windows, where no sh reads the tests' command lines: their
// shell words (quotes, and the redirections of standard input, output and errors to files)
// are read here as sh reads them, and the program started with a Windows command line.
#pragma once

#include <filesystem>
#include <string>

namespace kd::test {

// Starts program with the arguments that shell_words give, in folder dir, its standard
// output to dir/.out and errors to dir/.err unless the words redirect them; its standard
// input is the handle input (inheritable) if given, else empty unless redirected. Returns
// the process's handle, for Wait_windows_process or Stop_windows_process. What needs a
// shell (pipes, lists, expansions) throws std::invalid_argument, so a test that uses it
// must say it is POSIX's.
void* Start_windows_process(const std::filesystem::path& dir, const std::filesystem::path& program,
                            const std::string& shell_words, void* input = nullptr);

// Waits for the process to end and returns its exit status.
int Wait_windows_process(void* process);

// Ends the process, as a user's Task Manager would, and waits for its end.
void Stop_windows_process(void* process);

}  // namespace kd::test
