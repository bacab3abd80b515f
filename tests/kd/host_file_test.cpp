// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/host_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/image_fixture.h"

namespace kd {
namespace {

TEST(Host_file, ReadsAndWritesWholeFiles) {
  test::Temp_dir dir;
  const auto bytes = test::Pattern(5000);
  Write_host_file(dir.Path("a.bin"), bytes.data(), bytes.size());
  EXPECT_EQ(Read_host_file(dir.Path("a.bin")), bytes);
  EXPECT_TRUE(Is_existing_file(dir.Path("a.bin")));
  struct stat st;
  ASSERT_EQ(stat(dir.Path("a.bin").c_str(), &st), 0);
  // The umask can only be read by setting it, so the lambda sets 0 and at once puts the old value
  // back. With a umask of 022 the new file must have mode 0644.
  EXPECT_EQ(
      st.st_mode & 0777, 0666u & ~[] { mode_t m = umask(0); umask(m); return m; }());
}

TEST(Host_file, ReplacingKeepsTheModeOfTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX modes: Windows keeps a read-only flag only";
#else
  test::Temp_dir dir;
  test::Write_file(dir.Path("a.bin"), {1, 2, 3});
  chmod(dir.Path("a.bin").c_str(), 0640);
  const std::vector<uint8_t> bytes = {4, 5};
  Write_host_file(dir.Path("a.bin"), bytes.data(), bytes.size());
  struct stat st;
  ASSERT_EQ(stat(dir.Path("a.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(test::Read_file(dir.Path("a.bin")), bytes);
#endif
}

struct Failure_case {
  const char* what;
  std::string path;  // relative to the test folder
  Host_op op;
};

TEST(Host_file, RealFailuresNameTheOperationPathAndReason) {
  test::Temp_dir dir;
  test::Write_file(dir.Path("file"), {1});
  std::filesystem::create_directory(dir.Path("folder"));
  // clang-format off
  const Failure_case reads[] = {
      {"missing file", "missing", Host_op::Open},
#ifdef _WIN32
      {"a folder", "folder", Host_op::Open},  // Windows opens no folder as a file
#else
      {"a folder", "folder", Host_op::Read},
#endif
      {"under a regular file", "file/x", Host_op::Open},
  };
  // clang-format on
  for (const auto& c : reads) {
    SCOPED_TRACE(c.what);
    try {
      Read_host_file(dir.Path(c.path));
      FAIL() << "no error";
    } catch (const Host_error& e) {
      EXPECT_EQ(e.op, c.op);
      EXPECT_EQ(e.path, dir.Path(c.path));
      EXPECT_FALSE(e.reason.empty());
      EXPECT_NE(std::string(e.what()).find(dir.Path(c.path)), std::string::npos);
    }
  }
  EXPECT_FALSE(Is_existing_file(dir.Path("folder")));
  EXPECT_FALSE(Is_existing_file(dir.Path("missing")));
  EXPECT_FALSE(Is_existing_file("/dev/null"));
  try {
    Write_host_file(dir.Path("file/x"), nullptr, 0);
    FAIL() << "no error";
  } catch (const Host_error& e) {
    EXPECT_EQ(e.op, Host_op::Create);
#ifdef _WIN32
    EXPECT_EQ(e.reason, "No such file or directory");  // the path not found
#else
    EXPECT_EQ(e.reason, "Not a directory");
#endif
  }
}

TEST(Host_file, AnInjectedFaultFailsOnceAndLeavesNoTemporaryFile) {
  test::Temp_dir dir;
  const std::vector<uint8_t> old = {9, 9, 9};
  test::Write_file(dir.Path("a"), old);
  const std::vector<uint8_t> bytes = {1, 2};
  for (Host_op op : {Host_op::Create, Host_op::Write, Host_op::Close, Host_op::Replace}) {
    // One armed fault makes the next write fail at that step. Each round uses up its own fault, so
    // the next round starts with none pending.
    Inject_host_fault(op, EACCES);
    EXPECT_THROW(Write_host_file(dir.Path("a"), bytes.data(), bytes.size()), Host_error);
    EXPECT_EQ(test::Read_file(dir.Path("a")), old);
    // The one entry left is "a" itself, so a temporary file made before the failing step has been
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);
  }
  Write_host_file(dir.Path("a"), bytes.data(), bytes.size());  // faults do not linger
  EXPECT_EQ(test::Read_file(dir.Path("a")), bytes);
}

TEST(Host_file, DevicesAreWrittenInPlaceAndLinksFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/null, /dev/full and symbolic links are POSIX's";
#else
  const std::vector<uint8_t> bytes = {1, 2, 3};
  Write_host_file("/dev/null", bytes.data(), bytes.size());
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));  // still the device
  if (std::filesystem::exists("/dev/full")) {
    try {
      Write_host_file("/dev/full", bytes.data(), bytes.size());
      FAIL() << "no error";
    } catch (const Host_error& e) {
      EXPECT_EQ(e.op, Host_op::Write);
      EXPECT_EQ(e.reason, "No space left on device");
    }
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }

  test::Temp_dir dir;
  test::Write_file(dir.Path("target"), {9});
  std::filesystem::create_symlink(dir.Path("target"), dir.Path("link"));
  Write_host_file(dir.Path("link"), bytes.data(), bytes.size());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link")));
  EXPECT_EQ(test::Read_file(dir.Path("target")), bytes);
#endif
}

}  // namespace
}  // namespace kd
