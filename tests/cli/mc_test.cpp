// SPDX-License-Identifier: GPL-3.0-or-later
// Midnight Commander's way into images: the extfs script data/mc/kdtool driven with the verbs
// mc gives it, against kdtool's own results, on a quasi-disk, a floppy and a file of several
// disks; kdtool mc-setup on a user's extension file; a run of real mc in tmux that opens an
// image on Enter and copies a file out; the package's removal, which leaves mc's files alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

namespace fs = std::filesystem;
using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Result;
using kd::test::Write_file;

const fs::path Build_dir = fs::path(KDTOOL_PATH).parent_path();
const std::string Extfs = SOURCE_DIR "/data/mc/kdtool";

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The bytes a file of n bytes comes back as: whole records, the last filled with zero bytes.
std::vector<uint8_t> Records(std::vector<uint8_t> bytes) {
  bytes.resize((bytes.size() + 127) / 128 * 128, 0);
  return bytes;
}

// A file that the images below hold: where the listing shows it, its name for kdtool, the
// disk of a file of several, its host file's size.
struct Stored {
  std::string path, name;
  int disk;
  size_t size;
};
struct Image_case {
  std::string image, make;  // the image and the kdtool command that makes it
  std::vector<int> disks;   // a file of several: its disks, one folder each
  std::vector<Stored> files;
};

// A quasi-disk, a floppy and a file of three disks with an unformatted fourth: files of user 0
// at the top, of user N in uN/, of disk K in diskK/, empty ones, one of three extents.
const Image_case Images[] = {
    {"q.edd", "new q.edd", {}, {{"A.BIN", "0:A.BIN", 0, 300}, {"u2/B.COM", "2:B.COM", 0, 1000}, {"u15/E.TXT", "15:E.TXT", 0, 0}}},
    {"f.fdd", "new f.fdd --floppy 80", {}, {{"u3/THREE.BIN", "3:THREE.BIN", 0, 40000}, {"A.TXT", "0:A.TXT", 0, 129}}},
    {"m.edd", "new m.edd --disks 3", {1, 2, 3, 4}, {{"disk2/C.TXT", "0:C.TXT", 2, 500}, {"disk3/u4/D.DAT", "4:D.DAT", 3, 3000}}},
};

class Mc : public kd::test::Kdtool_process {
 protected:
  // Runs a shell command line in the test folder, the build's kdtool first on PATH.
  Result Shell(const std::string& command) {
    const std::string line = "cd " + Quoted(dir.Root().string()) + " && export PATH=" +
                             Quoted(Build_dir.string()) + ":\"$PATH\" && { " + command + "; } >.out 2>.err";
    const int raw = std::system(line.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Text(".out"), Text(".err")};
    fs::remove(dir.Path(".out"));
    fs::remove(dir.Path(".err"));
    return r;
  }
  // The extfs script as mc runs it: a verb and its words.
  Result Verb(const std::string& verb, const std::vector<std::string>& words,
              const std::string& env = "") {
    std::string command = env + " " + Quoted(Extfs) + " " + verb;
    for (const std::string& word : words) command += " " + Quoted(word);
    return Shell(command);
  }
  // A line of the listing for a file (or, with folder, a folder) of the image.
  std::string Line(const std::string& image, size_t size, const std::string& path,
                   bool folder = false) {
    struct stat s {};
    EXPECT_EQ(stat(dir.Path(image).c_str(), &s), 0);
    char time[32];
    std::tm local{};
    localtime_r(&s.st_mtime, &local);
    std::strftime(time, sizeof time, "%m-%d-%Y %H:%M:%S", &local);
    return std::string(folder ? "drwxr-xr-x" : "-rw-r--r--") + " 1 " + std::to_string(s.st_uid) +
           " " + std::to_string(s.st_gid) + " " + std::to_string(size) + " " + time + " " + path +
           "\n";
  }
  // What kdtool get writes of a file: its records.
  std::vector<uint8_t> Got(const std::string& image, const std::string& name, int disk) {
    const std::string disk_flag = disk ? " --disk " + std::to_string(disk) : "";
    EXPECT_EQ(Run("get " + image + " " + Quoted(name) + " got.bin" + disk_flag).status, 0) << name;
    return Read_file(dir.Path("got.bin"));
  }
  // Makes the image of c with its files.
  void Make(const Image_case& c) {
    ASSERT_EQ(Run(c.make).status, 0);
    unsigned seed = 1;
    for (const Stored& f : c.files) {
      Put("host.bin", f.size, seed++);
      const std::string disk = f.disk ? " --disk " + std::to_string(f.disk) : "";
      ASSERT_EQ(Run("add " + c.image + " host.bin --as " + f.name + disk).status, 0);
    }
    if (!c.disks.empty()) {  // a fourth disk, never formatted
      ASSERT_EQ(Shell("head -c 262144 /dev/zero >>" + c.image).status, 0);
    }
  }
  std::vector<uint8_t> File(const std::string& name) { return Read_file(dir.Path(name)); }
  void Put(const std::string& name, size_t size, unsigned seed) {
    Write_file(dir.Path(name), Pattern(size, seed));
  }
};

TEST_F(Mc, ListsEveryFileAndCopiesItOutAsGetDoes) {
  for (const Image_case& c : Images) {
    SCOPED_TRACE(c.image);
    Make(c);
    std::string listing;
    for (int k : c.disks) {
      listing += Line(c.image, 0, "disk" + std::to_string(k), true);
      for (const Stored& f : c.files)
        if (f.disk == k) listing += Line(c.image, Records(Pattern(f.size)).size(), f.path);
    }
    if (c.disks.empty())
      for (const Stored& f : c.files) listing += Line(c.image, Records(Pattern(f.size)).size(), f.path);
    const Result list = Verb("list", {c.image});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, listing);
    unsigned seed = 1;
    for (const Stored& f : c.files) {
      SCOPED_TRACE(f.path);
      ASSERT_EQ(Verb("copyout", {c.image, f.path, "out.bin"}).status, 0);
      EXPECT_EQ(File("out.bin"), Got(c.image, f.name, f.disk));
      EXPECT_EQ(File("out.bin"), Records(Pattern(f.size, seed++)));
    }
  }
}

TEST_F(Mc, CopiesInReplacesDeletesAndMakesUserFoldersAsKdtoolDoes) {
  for (const Image_case& c : Images) {
    SCOPED_TRACE(c.image);
    Make(c);
    const int disk = c.disks.empty() ? 0 : 2;
    const std::string in = disk ? "disk2/" : "";
    // A new user area needs no change of the image; a file copied into it lands there.
    const auto before = File(c.image);
    const std::string listing = Run("ls " + c.image).out;
    EXPECT_EQ(Verb("mkdir", {c.image, in + "u5"}).status, 0);
    EXPECT_EQ(File(c.image), before);
    Put("new.txt", 700, 7);
    ASSERT_EQ(Verb("copyin", {c.image, in + "u5/new.txt", "new.txt"}).status, 0);
    EXPECT_EQ(Got(c.image, "5:NEW.TXT", disk), Records(Pattern(700, 7)));
    Put("new.txt", 100, 8);
    ASSERT_EQ(Verb("copyin", {c.image, in + "u5/NEW.TXT", "new.txt"}).status, 0);
    EXPECT_EQ(Got(c.image, "5:NEW.TXT", disk), Records(Pattern(100, 8)));
    EXPECT_EQ(Verb("rm", {c.image, in + "u5/NEW.TXT"}).status, 0);
    EXPECT_EQ(Verb("rmdir", {c.image, in + "u5"}).status, 0);
    EXPECT_EQ(Run("ls " + c.image).out, listing);
  }
}

// What kdtool and the script refuse, and the message mc shows: the image stays as it was.
TEST_F(Mc, RefusalsLeaveTheImageAsItWasAndSayWhy) {
  struct Refusal {
    std::string image, verb;
    std::vector<std::string> words;
    std::string message;
  };
  const Refusal refusals[] = {
      {"q.edd", "copyin", {"long name.txt", "small"},
       "kdtool: invalid name: 0:long name.txt (\" \" is not allowed; a new name takes A-Z, 0-9 "
       "and \".\")\n"},
      {"q.edd", "copyin", {"u2/TOOLONGNAME.TXT", "small"}, "kdtool: name longer than 8 characters: 2:TOOLONGNAME.TXT\n"},
      {"q.edd", "copyin", {"BIG.BIN", "big"}, "kdtool: no free space\n"},
      {"f.fdd", "copyin", {"u3/BIG.BIN", "huge"}, "kdtool: no free space\n"},
      {"m.edd", "copyin", {"disk4/A.TXT", "small"}, "kdtool: disk 4 of m.edd is not formatted; kdtool new m.edd --disk 4 formats it\n"},
      {"q.edd", "rm", {"u2/NONE.COM"}, "kdtool: no such file: 2:NONE.COM\n"},
      {"q.edd", "rmdir", {"u2"}, "kdtool: u2 still holds files\n"},
      {"m.edd", "rmdir", {"disk2"}, "kdtool: disk2: the folders of an image are its user areas, u1 to u15\n"},
  };
  for (const Image_case& c : Images) Make(c);
  Put("small", 10, 1);
  Put("big", 240 * 1024, 2);
  Put("huge", 800 * 1024, 3);
  for (const std::string folder : {"u0", "u16", "NEW", "u3/u4", "disk2", "disk2/u0"})
    EXPECT_NE(Verb("mkdir", {"m.edd", folder}).status, 0) << folder;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.verb + " " + r.words[0]);
    const auto before = File(r.image);
    std::vector<std::string> words{r.image};
    words.insert(words.end(), r.words.begin(), r.words.end());
    const Result result = Verb(r.verb, words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(result.err.find("kdtool: ")), r.message);
    EXPECT_EQ(File(r.image), before);
  }
}

// Names as they stand in the image: blanks, signs that JSON escapes, small letters, code page
// 1251's Cyrillic, and KOI-7's with KDTOOL_NAMES=koi7.
TEST_F(Mc, EveryNameListedReachesItsFile) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "MY FILE", "TXT", Pattern(300, 1));
  kd::test::Add_bytes(*kd, "Q\"B\\", "", Pattern(200, 2));
  kd::test::Add_bytes(*kd, "igra", "COM", Pattern(100, 3));
  kd::test::Add_bytes(*kd, "\xCF\xD0\xC8\xC2\xC5\xD2", "TXT", Pattern(400, 4), 1);
  Write_image(*kd);
  struct Name {
    std::string names, path;
    size_t size;
    unsigned seed;
  };
  const Name names[] = {
      {"", "MY FILE.TXT", 300, 1}, {"", "Q\"B\\", 200, 2}, {"", "igra.COM", 100, 3}, {"", "u1/ПРИВЕТ.TXT", 400, 4}, {"koi7", "ИГРА.COM", 100, 3}, {"koi7", "MY FILE.TXT", 300, 1}};
  for (const Name& n : names) {
    SCOPED_TRACE(n.path);
    const std::string env = n.names.empty() ? "" : "KDTOOL_NAMES=" + n.names;
    EXPECT_NE(Verb("list", {"a.edd"}, env).out.find(" " + n.path + "\n"), std::string::npos);
    ASSERT_EQ(Verb("copyout", {"a.edd", n.path, "out.bin"}, env).status, 0);
    EXPECT_EQ(File("out.bin"), Records(Pattern(n.size, n.seed)));
  }
  EXPECT_EQ(Verb("rm", {"a.edd", "ИГРА.COM"}, "KDTOOL_NAMES=koi7").status, 0);
  for (const std::string path : {"MY FILE.TXT", "Q\"B\\", "u1/ПРИВЕТ.TXT"})
    EXPECT_EQ(Verb("rm", {"a.edd", path}).status, 0) << path;
  EXPECT_EQ(Verb("list", {"a.edd"}).out, "");
}

// mc's own extension file, a stand-in in the test's folder (MC_DATADIR), and a user's home.
class Mc_setup : public Mc {
 protected:
  Mc_setup() {
    fs::create_directories(dir.Path("mc"));
    Write_text("mc/mc.ext.ini", Mc_own);
  }
  Result Setup(const std::string& env = "") {
    return Shell("env -u XDG_CONFIG_HOME HOME=" + Quoted(dir.Path("home")) + " MC_DATADIR=" +
                 Quoted(dir.Path("mc")) + " " + env + " kdtool mc-setup");
  }
  void Write_text(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(dir.Path(name)).parent_path());
    Write_file(dir.Path(name), {text.begin(), text.end()});
  }
  static constexpr const char* Mc_own =
      "# mc's own\n[mc.ext.ini]\nVersion=4.0\n\n### Archives ###\n[zip]\nShell=.zip\n"
      "Open=%cd %p/uzip://\n\n[Default]\nOpen=\n";
  const std::string user_file = dir.Path("home/.config/mc/mc.ext.ini");
  // The section that the package ships, its lines from the header on.
  const std::string section = [] {
    const auto bytes = Read_file(SOURCE_DIR "/data/mc/kvasar.mc.ext.ini");
    const std::string text(bytes.begin(), bytes.end());
    return text.substr(text.find("[kvasar]"));
  }();
};

TEST_F(Mc_setup, MakesTheFileOfAFreshUserFromMcsOwnOnce) {
  const Result made = Setup();
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "made " + user_file + ": mc's " + dir.Path("mc") + "/mc.ext.ini with kvasar's section\n");
  const std::string expected = "# mc's own\n[mc.ext.ini]\nVersion=4.0\n\n" + section +
                               "\n### Archives ###\n[zip]\nShell=.zip\nOpen=%cd %p/uzip://\n\n[Default]\nOpen=\n";
  EXPECT_EQ(Text("home/.config/mc/mc.ext.ini"), expected);
  EXPECT_EQ(Setup().out, user_file + " already has kvasar's section\n");
  EXPECT_EQ(Text("home/.config/mc/mc.ext.ini"), expected);
  EXPECT_EQ(Text("mc/mc.ext.ini"), Mc_own);
  // Where XDG_CONFIG_HOME says, as mc reads it; without mc's own file, nothing.
  EXPECT_EQ(Setup("XDG_CONFIG_HOME=" + Quoted(dir.Path("xdg"))).status, 0);
  EXPECT_EQ(Text("xdg/mc/mc.ext.ini"), expected);
  fs::remove(dir.Path("mc/mc.ext.ini"));
  const Result missing = Setup("XDG_CONFIG_HOME=" + Quoted(dir.Path("none")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "kdtool: mc's extension file " + dir.Path("mc") + "/mc.ext.ini is missing: is mc installed?\n");
  EXPECT_FALSE(fs::exists(dir.Path("none")));
}

// A user's own file: the section added after [mc.ext.ini] (mc takes the first section that
// matches), an old one replaced where it stands, everything else as it was.
TEST_F(Mc_setup, PutsTheSectionIntoAUsersFileOnce) {
  struct File_case {
    std::string before, after, said;
    int status;
  };
  const std::string head = "[mc.ext.ini]\nVersion=4.0\n";
  const std::string mine = "# mine\n[mine]\nShell=.foo\nOpen=foo %f\n";
  const File_case cases[] = {
      {head + mine, head + "\n" + section + mine, "added kvasar's section to " + user_file + "\n", 0},
      {head + "\n[kvasar]\nRegex=old\nOpen=old\n\n" + mine, head + "\n" + section + "\n" + mine,
       "updated kvasar's section in " + user_file + "\n", 0},
      {mine, mine, "", 1},
  };
  for (const File_case& c : cases) {
    SCOPED_TRACE(c.after);
    Write_text("home/.config/mc/mc.ext.ini", c.before);
    const Result result = Setup();
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.said);
    EXPECT_EQ(Text("home/.config/mc/mc.ext.ini"), c.after);
    if (c.status == 0) {
      EXPECT_EQ(Setup().out, user_file + " already has kvasar's section\n");
    }
  }
  EXPECT_EQ(Text("mc/mc.ext.ini"), Mc_own);
}

// tmux on a socket of the test's own, running one command in a window of 120 x 30; the
// server is ended with the object.
class Terminal {
 public:
  Terminal(const fs::path& socket, const std::string& command)
      : tmux_("tmux -S " + Quoted(socket.string()) + " ") {
    EXPECT_EQ(std::system((tmux_ + "new-session -d -s mc -x 120 -y 30 " + Quoted(command)).c_str()), 0);
  }
  ~Terminal() { std::system((tmux_ + "kill-server 2>/dev/null").c_str()); }
  void Keys(const std::string& keys) {
    EXPECT_EQ(std::system((tmux_ + "send-keys -t mc " + keys).c_str()), 0);
  }
  std::string Screen() const {
    std::string text;
    if (FILE* pipe = popen((tmux_ + "capture-pane -p -t mc").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  }

 private:
  std::string tmux_;
};

// Whether done() comes true within 20 seconds, tried every 100 ms.
bool Within_time(const std::function<bool()>& done) {
  for (int tries = 0; tries < 200; ++tries, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    if (done()) return true;
  return false;
}

// A fresh user installs with cmake --install into ~/.local and runs kdtool mc-setup; in mc, Enter
// on the image opens it and F5 copies a file of it to the other panel.
TEST_F(Mc, RealMcOpensAnImageOnEnterAndCopiesAFileOut) {
  const std::string home = dir.Path("home");
  const std::string env = "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u MC_DATADIR -u KDTOOL_NAMES HOME=" +
                          Quoted(home) + " TMPDIR=" + Quoted(home) + " PATH=" +
                          Quoted(home + "/.local/bin") + ":\"$PATH\" LANG=C.UTF-8 ";
  ASSERT_EQ(Shell("cmake --install " + Quoted(Build_dir.string()) + " --prefix " + Quoted(home + "/.local")).status, 0);
  ASSERT_EQ(Shell(env + "kdtool mc-setup").status, 0);
  fs::create_directories(dir.Path("work"));
  fs::create_directories(dir.Path("out"));
  Put("game.com", 300, 5);
  ASSERT_EQ(Run("new work/game.edd").status, 0);
  ASSERT_EQ(Run("add work/game.edd game.com").status, 0);
  ASSERT_EQ(Run("add work/game.edd game.com --as 2:NOTES.TXT").status, 0);
  fs::remove(dir.Path("game.com"));
  Terminal mc(dir.Path("tmux"), "cd " + Quoted(dir.Root().string()) + " && " + env + "mc -u work out");
  ASSERT_TRUE(Within_time([&] { return mc.Screen().find("game.edd") != std::string::npos; })) << mc.Screen();
  mc.Keys("Down Enter");
  ASSERT_TRUE(Within_time([&] {
    const std::string screen = mc.Screen();
    return screen.find("game.edd/kdtool://") != std::string::npos &&
           screen.find("GAME.COM") != std::string::npos && screen.find("/u2") != std::string::npos;
  })) << mc.Screen();
  mc.Keys("End F5");  // GAME.COM, after the folder u2
  ASSERT_TRUE(Within_time([&] { return mc.Screen().find("Copy file \"GAME.COM\"") != std::string::npos; }))
      << mc.Screen();
  mc.Keys("Enter");
  const std::vector<uint8_t> expected = Records(Pattern(300, 5));
  EXPECT_TRUE(Within_time([&] {
    return fs::exists(dir.Path("out/GAME.COM")) && File("out/GAME.COM") == expected;
  })) << mc.Screen();
}

// Every regular file under root but dpkg's own records, with its bytes.
std::map<std::string, std::vector<uint8_t>> Files_under(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = fs::relative(entry.path(), root).string();
    if (entry.is_regular_file() && !path.starts_with("var/lib/dpkg/") && path != "dpkg.log")
      files[path] = Read_file(entry.path().string());
  }
  return files;
}

// The package installed and purged in a root of the test's own that holds stand-ins of mc's
// files: its extfs script lands in mc's folder beside mc's own, and nothing else of mc's moves.
TEST_F(Mc, RemovingThePackageLeavesMcsFilesAsTheyWere) {
  const fs::path root = dir.Path("root");
  for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "etc/mc", "usr/lib/mc/extfs.d"})
    fs::create_directories(root / folder);
  Write_file((root / "var/lib/dpkg/status").string(), {});
  Write_file((root / "etc/mc/mc.ext.ini").string(), Pattern(500, 1));
  Write_file((root / "usr/lib/mc/extfs.d/uzip").string(), Pattern(300, 2));
  const auto before = Files_under(root);
  ASSERT_EQ(Shell("cpack --config " + Quoted((Build_dir / "CPackConfig.cmake").string()) + " -B package").status, 0);
  const std::string dpkg = "dpkg --root=" + Quoted(root.string()) + " --log=" +
                           Quoted((root / "dpkg.log").string()) + " --force-depends --force-script-chrootless ";
  const Result installed = Shell(dpkg + "-i package/kvasar_*.deb");
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(Read_file((root / "usr/lib/mc/extfs.d/kdtool").string()), Read_file(Extfs));
  EXPECT_EQ(fs::status(root / "usr/lib/mc/extfs.d/kdtool").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(Read_file((root / "usr/share/kvasar/kvasar.mc.ext.ini").string()),
            Read_file(SOURCE_DIR "/data/mc/kvasar.mc.ext.ini"));
  for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
    EXPECT_FALSE(fs::exists(root / "var/lib/dpkg/info" / (std::string("kvasar.") + script))) << script;
  const auto with_package = Files_under(root);
  for (const auto& [path, bytes] : before) EXPECT_EQ(with_package.at(path), bytes) << path;
  const Result purged = Shell(dpkg + "--purge kvasar");
  ASSERT_EQ(purged.status, 0) << purged.err;
  EXPECT_EQ(Files_under(root), before);
}

}  // namespace
