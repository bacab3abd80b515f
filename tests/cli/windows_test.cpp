// SPDX-License-Identifier: GPL-3.0-or-later
// What only Windows has, with kdtool.exe run as a process: an image that another program
// holds open, and the lock that two kdtool.exe processes share.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "support/image_fixture.h"
#include "support/kdtool_process.h"
#include "support/windows_process.h"

namespace {

namespace fs = std::filesystem;
using kd::test::Case;
using kd::test::Read_file;
using Windows = kd::test::Kdtool_process;

// Waits until the file's text begins with text, for at most 30 seconds.
bool Wait_for_text(const std::string& path, const std::string& text) {
  for (int waited = 0; waited < 3000; ++waited, Sleep(10)) {
    const auto bytes = Read_file(path);
    if (std::string(bytes.begin(), bytes.end()).rfind(text, 0) == 0) return true;
  }
  return false;
}

// A process that the test ends, when it says or at the latest with the test.
class Running {
 public:
  explicit Running(void* process) : process_(process) {}
  Running(const Running&) = delete;
  ~Running() { Stop(); }
  void Stop() {
    if (process_) kd::test::Stop_windows_process(std::exchange(process_, nullptr));
  }
  int Wait() { return kd::test::Wait_windows_process(std::exchange(process_, nullptr)); }
  void* Handle() const { return process_; }

 private:
  void* process_;
};

// An emulator holds its disk open for reading and writing and lets others only read: kdtool
// reads the image, refuses each change saying why, and leaves it as it was.
TEST_F(Windows, AnImageHeldOpenByAnotherProgramIsReadButNeverChanged) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  kd::test::Write_file(dir.Path("x.bin"), kd::test::Pattern(3000));
  const auto before = Read_file(dir.Path("a.edd"));
  Running holder(kd::test::Start_windows_process(dir.Root(), fs::absolute(HOLD_OPEN_PATH),
                                                 "a.edd >held.txt"));
  ASSERT_TRUE(Wait_for_text(dir.Path("held.txt"), "held"));
  const std::string held = "kdtool: cannot write a.edd: another program has it open\n";
  // clang-format off
  const Case cases[] = {
      {"ls a.edd", 0, "free 234K used 0K entries 64\n", ""},
      {"add a.edd x.bin", 1, "", held},
      {"new a.edd --force", 1, "", held},
      {"get a.edd nothere", 1, "", "kdtool: no such file: nothere\n"},
  };
  // clang-format on
  for (const Case& c : cases) Expect(c);
  EXPECT_EQ(Read_file(dir.Path("a.edd")), before);
  EXPECT_FALSE(kd::test::Temp_files_in(dir.Root()));
  holder.Stop();
  Expect({"add a.edd x.bin", 0, "", ""});  // once it is closed
}

// A second kdtool.exe waits while the first changes the image, says so, then reads the
// change. The first holds the writer's lock while it reads its standard input, a pipe here.
TEST_F(Windows, ASecondKdtoolWaitsForTheFirstsChangeAndThenReadsIt) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input = nullptr, feed = nullptr;
  ASSERT_TRUE(CreatePipe(&input, &feed, &inherit, 0));
  SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
  Running writer(kd::test::Start_windows_process(dir.Root(), kd::test::Kdtool_exe(),
                                                 "add a.edd - --as X.TXT >w.out 2>w.err", input));
  CloseHandle(input);
  // The writer holds the lock once a shared one cannot be had on the lock file.
  const std::wstring lock_file = kd::Host_path(dir.Path(".a.edd.kdlock")).wstring();
  bool locked = false;
  for (int waited = 0; waited < 3000 && !locked; ++waited, Sleep(10)) {
    const HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    OVERLAPPED at{};
    locked = !LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (!locked) UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
  }
  ASSERT_TRUE(locked);
  Running reader(kd::test::Start_windows_process(dir.Root(), kd::test::Kdtool_exe(),
                                                 "ls a.edd >r.out 2>r.err"));
  EXPECT_TRUE(Wait_for_text(dir.Path("r.err"),
                            "kdtool: waiting for a.edd: another program is using it\n"));
  EXPECT_EQ(WaitForSingleObject(reader.Handle(), 500), static_cast<DWORD>(WAIT_TIMEOUT));  // waits
  DWORD put = 0;
  WriteFile(feed, "text\n", 5, &put, nullptr);
  CloseHandle(feed);
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(reader.Wait(), 0);
  EXPECT_EQ(Text("r.out"), "0 X        TXT   1K\nfree 233K used 1K entries 63\n");
  EXPECT_EQ(Text("w.err"), "");
}

// A folder is named with a last backslash as with a last "/".
TEST_F(Windows, GetIntoAFolderNamedWithABackslash) {
  ASSERT_EQ(Run("new a.edd").status, 0);
  kd::test::Write_file(dir.Path("game.com"), kd::test::Pattern(256));
  ASSERT_EQ(Run("add a.edd game.com").status, 0);
  Expect({"get a.edd GAME.COM 'out\\'", 0, "", ""});
  EXPECT_EQ(Read_file(dir.Path("out/GAME.COM")), kd::test::Pattern(256));
}

}  // namespace
