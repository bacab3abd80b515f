// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool run as a process in a fresh folder, for the command-line tests (GoogleTest; the
// test defines KDTOOL_PATH).
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include "support/windows_process.h"
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/image_fixture.h"

namespace kd::test {

struct Result {
  int status;
  std::string out, err;
};

// A command line and what it must give: "*" accepts any text, a trailing "*" any rest.
struct Case {
  std::string args;
  int status;
  std::string out;
  std::string err;
};

inline void Expect_text(const std::string& actual, const std::string& expected) {
  if (expected == "*") return;
  if (!expected.empty() && expected.back() == '*') {
    EXPECT_EQ(actual.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
  } else {
    EXPECT_EQ(actual, expected);
  }
}

#ifdef _WIN32
// kdtool.exe by a name that holds its drive: the test's folder may be on another one.
inline const std::filesystem::path& Kdtool_exe() {
  static const std::filesystem::path kdtool = std::filesystem::absolute(KDTOOL_PATH);
  return kdtool;
}
#endif

class Kdtool_process : public ::testing::Test {
 protected:
  // Runs "kdtool <args>" in the test folder; args are shell words (redirections allowed).
  Result Run(const std::string& args) {
#ifdef _WIN32
    Result r{Wait_windows_process(Start_windows_process(dir.Root(), Kdtool_exe(), args)), "", ""};
#else
    const std::string command = "cd '" + dir.Root().string() + "' && '" KDTOOL_PATH "' " + args +
                                " >.out 2>.err";
    const int raw = std::system(command.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
#endif
    r.out = Text(".out");
    r.err = Text(".err");
    std::filesystem::remove(dir.Path(".out"));
    std::filesystem::remove(dir.Path(".err"));
    return r;
  }
  // Runs a case and checks its exit status, output and errors.
  Result Expect(const Case& c) {
    SCOPED_TRACE(c.args);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    Expect_text(r.out, c.out);
    Expect_text(r.err, c.err);
    return r;
  }
  std::string Text(const std::string& name) {
    const auto bytes = Read_file(dir.Path(name));
    return {bytes.begin(), bytes.end()};
  }
  void Write_image(const KD_state& kd, const std::string& name = "a.edd") {
    Write_file(dir.Path(name), {kd.KD_image.begin(), kd.KD_image.end()});
  }
  Temp_dir dir;
};

}  // namespace kd::test
