// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving image files, and every writer against hostile target states.
#include "kd/image_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <csignal>
#include <functional>
#include <thread>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/host_writer.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

#ifndef _WIN32
// Serves as user id and group id alike. Switching to it and giving files to it both need the tests
// to run as root.
constexpr uid_t Nobody = 65534;

struct stat Stat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}
#endif

// Files whose names show a temporary file of a writer, anywhere under root.
// What writers leave only when killed: temporary files and backups.
int Temp_files(const std::filesystem::path& root) {
  int n = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".kd", 0) == 0 || name.find(".kd-") != std::string::npos ||
        name.find(".kdbackup-") != std::string::npos)
      ++n;
  }
  return n;
}

#ifndef _WIN32
// Runs what in a child process as the unprivileged user; returns the error it threw, or "".
std::string As_nobody(const std::function<void()>& what) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string message;
    if (setgid(Nobody) != 0 || setuid(Nobody) != 0) message = "cannot drop privileges";
    try {
      if (message.empty()) what();
    } catch (const std::exception& e) {
      message = e.what();
    }
    if (write(fds[1], message.data(), message.size()) < 0) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return message;
}
#endif

// Files of several disks, as emulators keep them: disk k at (k - 1) * Image_size.
TEST(Image_file, AFileOfOneToSixteenDisksLoadsWholeAndSavesEachDiskAsItWas) {
  test::Temp_dir dir;
  for (int disks : {1, 2, 8, 16}) {
    SCOPED_TRACE(disks);
    // The number of disks is also the seed, so a file left by the round before cannot pass for
    // this one, even in its first disks.
    const std::vector<uint8_t> written = test::Pattern(static_cast<size_t>(disks) * Image_size, disks);
    test::Write_file(dir.Path("r.bin"), written);
    File_bytes file;
    Load_image_file(dir.Path("r.bin"), file);
    EXPECT_TRUE(std::ranges::equal(file, written));
    EXPECT_EQ(Disk_count(file), disks);
  }
  // A change to disk 3 of 8 leaves the other seven byte-identical.
  test::Write_file(dir.Path("r.bin"), test::Pattern(8 * Image_size, 7));
  File_bytes file;
  Load_image_file(dir.Path("r.bin"), file);
  // A copy of its own, taken before disk 3 is filled, to compare the saved file with.
  const File_bytes before = file;
  std::fill(Disk(file, 3).begin(), Disk(file, 3).end(), 0xE5);
  Save_image_file(dir.Path("r.bin"), file);
  const auto after = test::Read_file(dir.Path("r.bin"));
  for (int k = 1; k <= 8; ++k) {
    // Gives the start of disk k in either container. Disk 3 starts at 2 * 262,144 = 524,288.
    const auto at = [k](const auto& bytes) { return bytes.begin() + (k - 1) * Image_size; };
    // Equality is expected for each disk but the third, so this also fails if the change to disk 3
    // never reached the file.
    EXPECT_EQ(std::equal(at(after), at(after) + Image_size, at(before)), k != 3) << k;
  }
}

TEST(Image_file, ADiskOfZeroBytesIsNotFormatted) {
  File_bytes file(2 * Image_size, 0);
  EXPECT_FALSE(Is_formatted(Disk(file, 1)));
  // Index 262,143 is the last byte before disk 2. Setting it shows that the check covers the whole
  // disk and does not run over into its neighbour.
  file[Image_size - 1] = 1;  // any byte, the last of disk 1 too
  EXPECT_TRUE(Is_formatted(Disk(file, 1)));
  EXPECT_FALSE(Is_formatted(Disk(file, 2)));
  const auto blank = test::Blank_state();
  // A blank formatted disk is filled with 0xE5 and not with zeros, so it counts as formatted even
  // without a single file.
  EXPECT_TRUE(Is_formatted(blank->KD_image));
}

TEST(Image_file, LoadRefusesWhatIsNoImageAndSaysWhy) {
  test::Temp_dir dir;
  test::Write_file(dir.Path("short.edd"), std::vector<uint8_t>(Image_size - 1));
#ifndef _WIN32
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
#endif
  test::Write_file(dir.Path("two_and_a_byte.bin"), std::vector<uint8_t>(2 * Image_size + 1));
  test::Write_file(dir.Path("seventeen.bin"), std::vector<uint8_t>(17 * Image_size));
  struct Case {
    std::string path;
    Image_problem problem;
    std::string message;
  };
  // clang-format off
  const Case cases[] = {
      {dir.Path("missing.edd"), Image_problem::Missing, "no such image file: "},
      {dir.Path("short.edd/x"), Image_problem::Missing, "no such image file: "},
      {dir.Root().string(), Image_problem::Folder, "the image is a folder: "},
#ifndef _WIN32  // FIFOs and devices are POSIX's
      {dir.Path("fifo"), Image_problem::Fifo, "the image is a FIFO: "},
      {"/dev/null", Image_problem::Wrong_size, "not a quasi-disk image (size 0; accepted: 262,144 bytes or 2 to 16 times that): "},
#endif
      {dir.Path("short.edd"), Image_problem::Wrong_size, "not a quasi-disk image (size 262143; accepted: 262,144 bytes or 2 to 16 times that): "},
      {dir.Path("two_and_a_byte.bin"), Image_problem::Wrong_size, "not a quasi-disk image (size 524289; accepted: 262,144 bytes or 2 to 16 times that): "},
      {dir.Path("seventeen.bin"), Image_problem::Wrong_size, "not a quasi-disk image (size 4456448; accepted: 262,144 bytes or 2 to 16 times that): "},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    bool started = false;
    try {
      File_bytes image;
      Load_image_file(c.path, image, [&](int64_t) { started = true; });
      FAIL() << "loaded";
    } catch (const Image_error& e) {
      EXPECT_EQ(e.problem, c.problem);
      EXPECT_EQ(e.what(), c.message + c.path);
    }
    EXPECT_FALSE(started);
  }
}

TEST(Image_file, SaveThenLoadGivesTheSameBytesWithProgressPerPiece) {
  test::Temp_dir dir;
  auto kd = test::Blank_state();
  const auto pattern = test::Pattern(Image_size);
  std::copy(pattern.begin(), pattern.end(), kd->KD_image.begin());
  std::vector<int64_t> saved, loaded;
  Save_image_file(dir.Path("a.edd"), kd->KD_image, [&](int64_t at) { saved.push_back(at); });
  File_bytes image;
  Load_image_file(dir.Path("a.edd"), image, {}, [&](int64_t done) { loaded.push_back(done); });
  EXPECT_TRUE(std::ranges::equal(image, pattern));
  ASSERT_EQ(saved.size(), 1024u);
  EXPECT_EQ(saved.front(), 0);
  EXPECT_EQ(saved.back(), Image_size - 256);
  ASSERT_EQ(loaded.size(), 1024u);
  EXPECT_EQ(loaded.back(), Image_size);
}

#ifdef _WIN32
// Windows takes paths as UTF-16: the core's UTF-8 names past ASCII must reach the disk as
// those letters, for the image, its temporary file and its lock file beside it.
TEST(Image_file, AnImageInACyrillicFolderIsWrittenAndReadBackByItsUtf8Name) {
  test::Temp_dir dir;
  const std::filesystem::path folder = dir.Root() / L"Образы дисков";
  std::filesystem::create_directory(folder);
  const std::u8string u8 = (folder / L"Игра.edd").u8string();
  const std::string path(u8.begin(), u8.end());
  const auto pattern = test::Pattern(Image_size);
  Save_image_file(path, File_bytes(Image_size, 0x5A));
  {
    const Image_lock lock(path);
    Save_image_file(path, pattern);  // replaces it
  }
  File_bytes image;
  Load_image_file(path, image);
  EXPECT_TRUE(std::ranges::equal(image, pattern));
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().wstring());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L".Игра.edd.kdlock", L"Игра.edd"}));
}
#endif

const std::vector<uint8_t> Old = {1, 2, 3, 4};

#ifdef _WIN32
// Held open without delete sharing, as a running emulator may hold its disk (sharing is
// checked per handle, so a handle of this process stands for another's): the save fails as
// a replace, leaving the old bytes and no temporary file.
TEST(Host_writer, AnImageHeldOpenElsewhereKeepsItsBytes) {
  test::Temp_dir dir;
  const std::string path = dir.Path("a.edd");
  test::Write_file(path, Old);
  const HANDLE held = CreateFileW(std::filesystem::path(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    Save_image_file(path, test::Blank_state()->KD_image);
    ADD_FAILURE() << "saved over an image held open";
  } catch (const Host_error& e) {
    EXPECT_EQ(e.op, Host_op::Replace) << e.what();
  }
  CloseHandle(held);
  EXPECT_EQ(test::Read_file(path), Old);
  EXPECT_EQ(Temp_files(dir.Root()), 0);
}
#endif

#ifndef _WIN32
// A writer under test: writes new bytes to path, following links or not.
struct Writer {
  const char* name;
  std::function<void(const std::string& path, Links links)> write;
  std::vector<uint8_t> bytes;  // what a successful write leaves
  bool links_named_by_person;  // an image's path is always the person's
};

// The returned functions keep references to both states, so these must outlive the list. The bytes
// expected from "save" are copied here, so the image has to hold its final content before the
// call.
std::vector<Writer> Writers(KD_state& image, KD_state& one_file) {
  // The entry was put straight into the image bytes, so the directory has to be read before the
  // file can be addressed as number 0.
  Read_dir_kd(one_file);
  // Two records of 128 bytes, the same content the caller puts into block 2 of one_file. The two
  // places must change together.
  std::vector<uint8_t> file_bytes(2 * Record_size, 0x5A);
  return {
      {"save",
       [&image](const std::string& path, Links) { Save_image_file(path, image.KD_image); },
       std::vector<uint8_t>(image.KD_image.begin(), image.KD_image.end()), true},
      {"copy-out",
       [&one_file](const std::string& path, Links links) {
         // Copies all records of file 0 and ignores the progress. This writer does pass links on,
         // unlike "save", which has no such choice.
         Copy_out_file(
             one_file, 0, Count_records(one_file, 0), path, [](int64_t) {}, links);
       },
       file_bytes, false},
  };
}

struct Target_case {
  const char* what;
  std::function<std::string(test::Temp_dir&)> setup;  // makes the target, returns its path
  Links links;
  bool as_nobody;
  std::string error;        // the message's start, or "" when the write succeeds
  std::string written;      // the file whose bytes the write changes (relative), or ""
  mode_t mode = 0;          // the mode it has afterwards, when not 0
  uid_t owner = 0;          // its owner afterwards
  nlink_t links_after = 1;  // its link count afterwards
};


std::string Regular(test::Temp_dir& dir, const std::string& name, mode_t mode, uid_t owner = 0) {
  test::Write_file(dir.Path(name), Old);
  chmod(dir.Path(name).c_str(), mode);
  if (chown(dir.Path(name).c_str(), owner, owner) != 0) return "";
  return dir.Path(name);
}
#endif

TEST(Host_writer, EveryWriterAgainstEveryTargetState) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX modes, owners, symbolic links, FIFOs and an unprivileged child";
#else
  // clang-format off
  const std::vector<Target_case> cases = {
      {"regular file keeps its mode", [](auto& d) { return Regular(d, "t", 0640); },
       Links::Follow, false, "", "t", 0640},
      {"another owner stays the owner", [](auto& d) { return Regular(d, "t", 0604, Nobody); },
       Links::Follow, false, "", "t", 0604, Nobody},
      {"read-only file, unprivileged", [](auto& d) { return Regular(d, "t", 0444, Nobody); },
       Links::Follow, true, "cannot write ", "", 0444, Nobody},
      {"read-only file, root may write", [](auto& d) { return Regular(d, "t", 0444); },
       Links::Follow, false, "", "t", 0444},
      {"link at a name from the image",
       [](auto& d) { Regular(d, "victim", 0644); std::filesystem::create_symlink("victim", d.Path("t")); return d.Path("t"); },
       Links::Refuse, false, "will not write through a symbolic link: ", ""},
      {"link named by the person",
       [](auto& d) { Regular(d, "victim", 0640); std::filesystem::create_symlink("victim", d.Path("t")); return d.Path("t"); },
       Links::Follow, false, "", "victim", 0640},
      {"dangling link", [](auto& d) { std::filesystem::create_symlink("nothing", d.Path("t")); return d.Path("t"); },
       Links::Follow, false, "cannot write ", ""},
      {"FIFO without a reader", [](auto& d) { mkfifo(d.Path("t").c_str(), 0600); return d.Path("t"); },
       Links::Follow, false, "no reader on FIFO: ", ""},
      {"255-byte new name", [](auto& d) { return d.Path(std::string(255, 'n')); },
       Links::Refuse, false, "", std::string(255, 'n')},
      {"255-byte existing name", [](auto& d) { return Regular(d, std::string(255, 'n'), 0600); },
       Links::Refuse, false, "", std::string(255, 'n'), 0600},
      {"hard-linked file", [](auto& d) { Regular(d, "other", 0644); std::filesystem::create_hard_link(d.Path("other"), d.Path("t")); return d.Path("t"); },
       Links::Follow, false, "", "other", 0644, 0, 2},
      {"read-only folder, writable file, unprivileged",
       [](auto& d) { std::filesystem::create_directory(d.Path("ro")); Regular(d, "ro/t", 0666, Nobody); chmod(d.Path("ro").c_str(), 0555); return d.Path("ro/t"); },
       Links::Follow, true, "", "ro/t", 0666, Nobody},
      {"read-only folder, new file, unprivileged",
       [](auto& d) { std::filesystem::create_directory(d.Path("ro")); chmod(d.Path("ro").c_str(), 0555); return d.Path("ro/t"); },
       Links::Follow, true, "cannot create ", ""},
  };
  // clang-format on
  auto image = test::Blank_state();
  auto one_file = test::Blank_state();
  test::Put_entry(*one_file, 0, 0, "F", "", 0, 2, {2});
  for (int r = 0; r < 2; ++r) test::Fill_record(*one_file, 2, r, 0x5A);
  const auto pattern = test::Pattern(Image_size);
  std::copy(pattern.begin(), pattern.end(), image->KD_image.begin());
  for (const Writer& writer : Writers(*image, *one_file)) {
    for (const Target_case& c : cases) {
      if (writer.links_named_by_person && c.links == Links::Refuse) continue;
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      test::Temp_dir dir;
      chmod(dir.Root().c_str(), 0777);
      const std::string path = c.setup(dir);
      const auto run = [&] { writer.write(path, c.links); };
      std::string error;
      if (c.as_nobody) {
        error = As_nobody(run);
      } else {
        try {
          run();
        } catch (const Host_error& e) {
          error = e.what();
        }
      }
      if (c.error.empty()) {
        EXPECT_EQ(error, "");
      } else {
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      }
      if (!c.written.empty()) {
        const std::string written = dir.Path(c.written);
        EXPECT_EQ(test::Read_file(written), c.error.empty() ? writer.bytes : Old);
        const struct stat st = Stat(written);
        if (c.mode) {
          EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_nlink, c.links_after);
      }
      if (std::filesystem::exists(dir.Path("victim")) && !c.error.empty()) {
        EXPECT_EQ(test::Read_file(dir.Path("victim")), Old);
      }
      if (std::filesystem::exists(dir.Path("ro"))) chmod(dir.Path("ro").c_str(), 0755);
      EXPECT_EQ(Temp_files(dir.Root()), 0);
    }
  }
#endif
}

TEST(Host_writer, FifoWithAReaderAndDevicesAreWrittenInPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and devices are POSIX's";
#else
  test::Temp_dir dir;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto bytes = test::Pattern(100000);  // more than a pipe holds
  std::thread writing([&] { Write_host_file(fifo, bytes.data(), bytes.size()); });
  std::vector<uint8_t> got;
  uint8_t buffer[4096];
  while (got.size() < bytes.size()) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) got.insert(got.end(), buffer, buffer + n);
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writing.join();
  close(reader);
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
  Write_host_file("/dev/null", bytes.data(), bytes.size());
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
#endif
}

TEST(Host_writer, AFullFileSystemKeepsTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "mounts a tmpfs";
#else
  test::Temp_dir dir;
  const std::string small = dir.Path("small");
  std::filesystem::create_directory(small);
  if (getuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "needs root and a tmpfs mount";
  test::Write_file(small + "/a.edd", Old);
  auto kd = test::Blank_state();
  try {
    Save_image_file(small + "/a.edd", kd->KD_image);
    ADD_FAILURE() << "saved on a full file system";
  } catch (const Host_error& e) {
    EXPECT_EQ(e.reason, "No space left on device");
  }
  EXPECT_EQ(test::Read_file(small + "/a.edd"), Old);
  EXPECT_EQ(Temp_files(small), 0);
  umount2(small.c_str(), MNT_DETACH);
#endif
}

#ifndef _WIN32
int hook_pipe = -1;
#endif

TEST(Host_writer, ASignalDuringAWriteRemovesTheTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX signals to a forked child";
#else
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    test::Temp_dir dir;
    const std::string path = dir.Path("a.edd");
    test::Write_file(path, Old);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      const rlimit no_core{0, 0};  // Ctrl-\ leaves no core file in the test's folder
      setrlimit(RLIMIT_CORE, &no_core);
      close(fds[0]);
      hook_pipe = fds[1];
      // Tells the parent the temporary file's name, then waits for the signal.
      Set_write_hook([](Write_step step, const std::string& temp) {
        if (step != Write_step::Write) return;
        if (write(hook_pipe, temp.c_str(), temp.size() + 1) < 0) _exit(3);
        for (;;) pause();
      });
      auto kd = test::Blank_state();
      Save_image_file(path, kd->KD_image);
      _exit(0);
    }
    close(fds[1]);
    char temp[4096] = {};
    ASSERT_GT(read(fds[0], temp, sizeof temp), 0);
    close(fds[0]);
    EXPECT_TRUE(std::filesystem::exists(temp));
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(Temp_files(dir.Root()), 0);
    EXPECT_EQ(test::Read_file(path), Old);
  }
#endif
}

#ifdef _WIN32
// The image that the child of the Ctrl+C test saves, in the child only.
std::string ctrl_c_image;

// Ctrl+C while a save writes its temporary file, as the console's cleanup handles it: the
// child is this program again, in a console of its own, running only this test with
// KVASAR_CTRL_C_IMAGE naming the image; its write hook tells the temporary file's name in a
// file beside the image, then waits for the Ctrl+C.
TEST(Host_writer, ACtrlCDuringAWriteRemovesTheTemporaryFile) {
  if (const char* image = std::getenv("KVASAR_CTRL_C_IMAGE")) {
    ctrl_c_image = image;
    Set_write_hook([](Write_step step, const std::string& temp) {
      if (step != Write_step::Write) return;
      test::Write_file(ctrl_c_image + ".part", {temp.begin(), temp.end()});
      MoveFileExW(Host_path(ctrl_c_image + ".part").c_str(),
                  Host_path(ctrl_c_image + ".temp").c_str(), 0);  // whole when seen
      Sleep(INFINITE);
    });
    Save_image_file(ctrl_c_image, test::Blank_state()->KD_image);
    std::_Exit(3);  // saved: the Ctrl+C did not end the child
  }
  test::Temp_dir dir;
  const std::string path = dir.Path("a.edd");
  test::Write_file(path, Old);
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring line = L"\"" + std::wstring(self) +
                      L"\" --gtest_filter=Host_writer.ACtrlCDuringAWriteRemovesTheTemporaryFile";
  SetEnvironmentVariableW(L"KVASAR_CTRL_C_IMAGE", Host_path(path).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                      CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(L"KVASAR_CTRL_C_IMAGE", nullptr);
  ASSERT_TRUE(started);
  for (int waited = 0; waited < 3000 && !std::filesystem::exists(Host_path(path + ".temp")); ++waited)
    Sleep(10);
  const std::vector<uint8_t> said = test::Read_file(path + ".temp");
  const std::string temp(said.begin(), said.end());
  EXPECT_TRUE(std::filesystem::exists(Host_path(temp))) << temp;
  // Ctrl+C reaches the processes of a console: this one joins the child's, deaf to it.
  FreeConsole();
  EXPECT_TRUE(AttachConsole(child.dwProcessId));
  SetConsoleCtrlHandler(nullptr, TRUE);
  EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  const DWORD ended = WaitForSingleObject(child.hProcess, 10000);
  FreeConsole();
  SetConsoleCtrlHandler(nullptr, FALSE);
  if (ended != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  ASSERT_EQ(ended, WAIT_OBJECT_0) << "Ctrl+C did not end the writer";
  EXPECT_NE(status, 3u);
  EXPECT_FALSE(std::filesystem::exists(Host_path(temp)));
  std::filesystem::remove(Host_path(path + ".temp"));
  EXPECT_EQ(Temp_files(dir.Root()), 0);
  EXPECT_EQ(test::Read_file(path), Old);
}
#endif

#ifndef _WIN32
int hook_signal = 0;
int hook_calls = 0;
bool hook_in_backup = false;  // the signal comes while the old content is being copied

// Saves a new image over a hard-linked one (so it is written in place) in a child process
// that gets the signal just before the second piece is written (of the image, or of its
// backup when in_backup); returns how it ended.
int Save_in_place_interrupted(const std::string& path, std::span<const uint8_t> image, int signal,
                              bool in_backup = false) {
  const pid_t child = fork();
  if (child == 0) {
    hook_signal = signal;
    hook_in_backup = in_backup;
    Set_write_hook([](Write_step step, const std::string& at) {
      if (step == Write_step::Write && at.empty() != hook_in_backup && ++hook_calls == 2) raise(hook_signal);
    });
    Save_image_file(path, image);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The backups a writer left in folder.
std::vector<std::string> Backups(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".kdbackup") != std::string::npos) found.push_back(entry.path());
  return found;
}

// A blank image a.edd with a second name link.edd: a save writes it in place.
std::string Hard_linked_blank_image(const test::Temp_dir& dir) {
  const std::string path = dir.Path("a.edd");
  Save_image_file(path, test::Blank_state()->KD_image);
  std::filesystem::create_hard_link(path, dir.Path("link.edd"));
  return path;
}
#endif

TEST(Host_writer, ASignalDuringAnInPlaceWriteWaitsForItsEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place, and has no such signals";
#else
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    test::Temp_dir dir;
    const std::string path = Hard_linked_blank_image(dir);
    const std::vector<uint8_t> image = test::Pattern(Image_size);
    const int status = Save_in_place_interrupted(path, image, signal_number);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(test::Read_file(dir.Path("link.edd")), image);  // whole, never torn
    EXPECT_EQ(Stat(path).st_nlink, 2u);
    EXPECT_EQ(Temp_files(dir.Root()), 0);
  }
#endif
}

TEST(Host_writer, AKillDuringAnInPlaceWriteLeavesTheOldContentInABackup) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  test::Temp_dir dir;
  const std::string path = Hard_linked_blank_image(dir);
  const auto old_bytes = test::Read_file(path);
  const File_bytes image(Image_size, 0x5A);
  const int status = Save_in_place_interrupted(path, image, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const auto backups = Backups(dir.Root());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(test::Read_file(backups[0]), old_bytes);
  // Named after its image, so that a person can tell whose it is.
  EXPECT_EQ(std::filesystem::path(backups[0]).filename().string().rfind(".a.edd.kdbackup-", 0), 0u);
  EXPECT_EQ(Backups_of(path), backups);
#endif
}

TEST(Host_writer, AKillWhileTheOldContentIsCopiedLeavesNoBackupButTheImageWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  test::Temp_dir dir;
  const std::string path = Hard_linked_blank_image(dir);
  const auto old_bytes = test::Read_file(path);
  const int status = Save_in_place_interrupted(path, File_bytes(Image_size, 0x5A), SIGKILL, true);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(test::Read_file(path), old_bytes);
  EXPECT_EQ(Backups(dir.Root()), std::vector<std::string>{});  // a piece never takes a backup's name
  EXPECT_EQ(Backups_of(path), std::vector<std::string>{});
  Save_image_file(path, old_bytes);  // the next writer removes the piece the kill left
  EXPECT_EQ(Temp_files(dir.Root()), 0);
#endif
}

TEST(Host_writer, EveryNameOfATornImageFindsItsBackup) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  test::Temp_dir dir;
  const std::string path = Hard_linked_blank_image(dir);  // and link.edd beside it
  std::filesystem::create_directories(dir.Path("other"));
  std::filesystem::create_hard_link(path, dir.Path("other/far.edd"));
  std::filesystem::create_symlink(dir.Path("other/far.edd"), dir.Path("sym.edd"));
  // An image name too long for the backup to carry it.
  const std::string long_name = dir.Path(std::string(240, 'L') + ".edd");
  std::filesystem::create_hard_link(path, long_name);
  const auto old_bytes = test::Read_file(path);
  for (const std::string& through : {path, long_name}) {
    SCOPED_TRACE(through.size());
    const int status = Save_in_place_interrupted(through, File_bytes(Image_size, 0x5A), SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::vector<std::string> backups = Backups_of(through);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(test::Read_file(backups[0]), old_bytes);
    for (const char* name : {"a.edd", "link.edd", "other/far.edd", "sym.edd"}) {
      SCOPED_TRACE(name);
      const std::vector<std::string> found = Backups_of(dir.Path(name));
      ASSERT_EQ(found.size(), 1u);
      EXPECT_TRUE(std::filesystem::equivalent(found[0], backups[0]));
    }
    // Without a record, a name in another folder cannot know it; one beside it still does.
    const std::string records = Backup_records_folder();
    std::filesystem::rename(records, records + ".away");
    EXPECT_EQ(Backups_of(dir.Path("other/far.edd")), std::vector<std::string>{});
    EXPECT_EQ(Backups_of(dir.Path("link.edd")).size(), 1u);
    std::filesystem::rename(records + ".away", records);
    Remove_backup(backups[0]);
    EXPECT_EQ(Backups_of(dir.Path("other/far.edd")), std::vector<std::string>{});
    const std::string backup_name = std::filesystem::path(backups[0]).filename().string();
    const size_t tag = backup_name.rfind(".kdbackup-") + 10;
    EXPECT_FALSE(std::filesystem::exists(records + "/" + backup_name.substr(tag, backup_name.size() - tag - 7)));
    test::Write_file(path, old_bytes);
  }
  // Another file's backup is not this one's, whatever its name.
  test::Write_file(dir.Path("b.edd"), old_bytes);
  EXPECT_EQ(Backups_of(dir.Path("b.edd")), std::vector<std::string>{});
#endif
}

TEST(Host_writer, ABackupIsShownAsItsImageIsNamed) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes nothing in place: no backups";
#else
  test::Temp_dir dir;
  const std::string path = Hard_linked_blank_image(dir);
  ASSERT_TRUE(WIFSIGNALED(Save_in_place_interrupted(path, File_bytes(Image_size, 1), SIGKILL)));
  const std::string name = std::filesystem::path(Backups_of(path)[0]).filename().string();
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Root());
  const auto relative = Backups_of("link.edd");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(relative, std::vector<std::string>{name});
  EXPECT_EQ(Backups_of(dir.Path("link.edd")), std::vector<std::string>{dir.Path(name)});
#endif
}

std::vector<std::pair<Write_step, std::string>> hook_steps;
std::string hook_target;

// The writer's steps, with the temporary file's name, a folder or a backup as "tmp",
// "folder" and "backup"; writes of the bytes are told once.
std::vector<std::string> Steps_of_a_save(const std::string& path) {
  hook_steps.clear();
  Set_write_hook([](Write_step step, const std::string& at) { hook_steps.emplace_back(step, at); });
  Save_image_file(path, test::Pattern(Image_size));
  // The hook stays set for the whole process, so it is taken out again before other saves run.
  Set_write_hook(nullptr);
  std::vector<std::string> steps;
  for (const auto& [step, at] : hook_steps) {
    const std::string name = std::filesystem::path(at).filename().string();
    // The step in place is told with an empty path, so that test has to come before everything
    // else is taken for a folder.
    const std::string what = name.find(".kdbackup-") != std::string::npos ? "backup"
                             : name.find(".kd-") != std::string::npos     ? "tmp"
                             : at.empty()                                 ? "in place"
                                                                          : "folder";
    // Indexed by the value of Write_step: 0 write, 1 sync of a file, 2 rename, 3 sync of the
    // folder. Reordering that enum would mislabel the steps.
    const char* verbs[] = {"write", "sync", "rename", "sync"};
    const std::string text = std::string(verbs[static_cast<int>(step)]) + " " + what;
    // Only equal neighbours are merged, so a write that came back after a sync would still show up
    // as a step of its own.
    if (steps.empty() || steps.back() != text) steps.push_back(text);
  }
  return steps;
}

TEST(Host_writer, ANewFileIsOnDiskBeforeItsNameAndItsNameAfter) {
  test::Temp_dir dir;
  const std::string path = dir.Path("a.edd");
  EXPECT_EQ(Steps_of_a_save(path),
            (std::vector<std::string>{"write tmp", "sync tmp", "rename tmp", "sync folder"}));
  test::Write_file(path, Old);
  EXPECT_EQ(Steps_of_a_save(path),
            (std::vector<std::string>{"write tmp", "sync tmp", "rename tmp", "sync folder"}));
#ifndef _WIN32  // Windows writes nothing in place
  // In place: the backup whole and on disk before it has its name, its name on disk before
  // the first byte is rewritten, and its removal on disk after the last.
  std::filesystem::create_hard_link(path, dir.Path("link.edd"));
  EXPECT_EQ(Steps_of_a_save(path),
            (std::vector<std::string>{"write tmp", "sync tmp", "rename tmp", "sync folder",
                                      "write in place", "sync in place", "sync folder"}));
#endif
}

TEST(Host_writer, ATemporaryFileStaysLockedUntilItHasItsName) {
#ifdef _WIN32
  GTEST_SKIP() << "flock is POSIX's";
#else
  test::Temp_dir dir;
  hook_target.clear();
  Set_write_hook([](Write_step step, const std::string& at) {
    if (step != Write_step::Rename) return;
    // As another writer of the same name would try to take it for a killed one's.
    const int fd = open(at.c_str(), O_RDONLY);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) hook_target = "unlocked at its rename";
    close(fd);
  });
  for (const Target target : {Target::New, Target::Any})
    Save_image_file(dir.Path("a.edd"), test::Pattern(Image_size), {}, target);
  Set_write_hook(nullptr);
  EXPECT_EQ(hook_target, "");
#endif
}

TEST(Host_writer, TheNextWriterRemovesWhatAKilledOneLeft) {
#ifdef _WIN32
  GTEST_SKIP() << "flock is POSIX's";
#else
  test::Temp_dir dir;
  const std::string path = dir.Path("a.edd");
  test::Write_file(path, Old);
  test::Write_file(dir.Path(".a.edd.kd-AbC123"), {1});  // left by a kill: nobody holds it
  test::Write_file(dir.Path(".a.edd.kd-Live00"), {2});  // a live writer's
  test::Write_file(dir.Path(".b.edd.kd-Other0"), {3});  // another image's
  const int live = open(dir.Path(".a.edd.kd-Live00").c_str(), O_RDONLY);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  Save_image_file(path, test::Blank_state()->KD_image);
  EXPECT_FALSE(std::filesystem::exists(dir.Path(".a.edd.kd-AbC123")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path(".a.edd.kd-Live00")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path(".b.edd.kd-Other0")));
  close(live);
#endif
}

TEST(Host_writer, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
  test::Temp_dir dir;
  hook_target = dir.Path("a.edd");
  // Another program makes the file just before this one would be put in place.
  Set_write_hook([](Write_step step, const std::string&) {
    // Comes after any check made at the start of the save, so the refusal has to happen in the
    // step that gives the file its name.
    if (step == Write_step::Rename) test::Write_file(hook_target, Old);
  });
  try {
    Save_image_file(hook_target, test::Blank_state()->KD_image, {}, Target::New);
    // Does not return from the test, so the hook is still taken out below.
    ADD_FAILURE() << "no error";
  } catch (const Host_error& e) {
    EXPECT_EQ(e.op, Host_op::Exists);
    EXPECT_EQ(std::string(e.what()), "host file exists: " + hook_target);
  }
  Set_write_hook(nullptr);
  EXPECT_EQ(test::Read_file(hook_target), Old);
  EXPECT_EQ(Temp_files(dir.Root()), 0);
  // Now the file is there from the start and no hook interferes; the result must be the same.
  EXPECT_THROW(Save_image_file(hook_target, test::Blank_state()->KD_image, {}, Target::New), Host_error);
  EXPECT_EQ(test::Read_file(hook_target), Old);
}

TEST(Host_writer, ANameFromTheImageReplacesAHardLinkedFile) {
  test::Temp_dir dir;
  test::Write_file(dir.Path("victim"), Old);
  std::filesystem::create_hard_link(dir.Path("victim"), dir.Path("t"));
  const std::vector<uint8_t> bytes = {9, 9};
  Write_host_file(dir.Path("t"), bytes.data(), bytes.size(), Links::Refuse);
  EXPECT_EQ(test::Read_file(dir.Path("t")), bytes);
  EXPECT_EQ(test::Read_file(dir.Path("victim")), Old);
  EXPECT_EQ(std::filesystem::hard_link_count(dir.Path("victim")), 1u);
}

#ifndef _WIN32
// True when another process holds the writer lock on the file now at path.
bool Locked_elsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}
#endif

TEST(Image_lock, ASecondWriterWaitsAndThenLocksTheReplacedFile) {
#ifdef _WIN32
  GTEST_SKIP() << "fork, pipes and flock are POSIX's";
#else
  test::Temp_dir dir;
  const std::string path = dir.Path("a.edd");
  auto kd = test::Blank_state();
  Save_image_file(path, kd->KD_image);
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  char got = 0;
  // The child starts before the lock is taken, so that it shares no open file with it.
  const pid_t child = fork();
  if (child == 0) {
    if (read(to_child[0], &got, 1) < 0) _exit(3);
    const Image_lock second(path);  // waits for the parent's save
    if (write(to_parent[1], "L", 1) < 0 || read(to_child[0], &got, 1) < 0) _exit(3);
    _exit(0);
  }
  {
    const Image_lock lock(path);
    EXPECT_EQ(write(to_child[1], "g", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int flags = fcntl(to_parent[0], F_GETFL);
    fcntl(to_parent[0], F_SETFL, flags | O_NONBLOCK);
    EXPECT_LT(read(to_parent[0], &got, 1), 1);  // still waiting
    fcntl(to_parent[0], F_SETFL, flags);
    kd->KD_image[0] = 1;
    Save_image_file(path, kd->KD_image);  // a new inode replaces the locked one
  }
  EXPECT_EQ(read(to_parent[0], &got, 1), 1);
  EXPECT_TRUE(Locked_elsewhere(path));  // the child holds the new file, not the old one
  EXPECT_EQ(write(to_child[1], "x", 1), 1);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(Locked_elsewhere(path));
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
#endif
}

}  // namespace
}  // namespace kd
