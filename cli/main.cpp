// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool: the quasi-disk image editor's operations from the shell.
#include <csignal>
#include <cstdio>

#include "cli/kdtool.h"
#include "kd/host_file.h"

int main(int argc, char** argv) {
  kd::Prepare_console(argc, argv);
#ifdef SIGPIPE  // Windows has none
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is an output error to report, not a kill
#endif
  std::setvbuf(stderr, nullptr, _IONBF, 0);  // messages whole and at once, whatever the C runtime's default
  static char buffer[65536];      // a file copied to standard output in few system calls
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return kdtool::Main(argc, argv, stdout, stderr);
}
