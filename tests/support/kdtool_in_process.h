// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool run in the test's own process, so that the core's seams (injected faults, the
// write hook) reach it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"

namespace kd::test {

struct In_process_result {
  int status;
  std::string err;
};

inline In_process_result Run_kdtool(std::vector<std::string> args) {
  args.insert(args.begin(), "kdtool");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = kdtool::Main(static_cast<int>(argv.size()), argv.data(), out, err);
  std::string text(4096, '\0');
  std::rewind(err);
  text.resize(std::fread(text.data(), 1, text.size(), err));
  std::fclose(out);
  std::fclose(err);
  return {status, text};
}

}  // namespace kd::test
