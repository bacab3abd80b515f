// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool on Vector-06C floppy images, checked against Debian's cpmtools as the peer that
// reads and writes the same floppies through a disk definition of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "kd/kd_state.h"
#include "support/cpm_peer.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using kd::test::Case;
using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Write_file;

// Bytes that lie ahead of the directory on a floppy, 40960 of them. The capacities in the expected
// texts below follow from it: (819200 - 40960) / 2048 gives 380 blocks of 2K, the directory of 128
// entries takes two, and 378 blocks, 756K, are left for files. With 82 cylinders, 839680 bytes,
// the same sum leaves 776K.
constexpr size_t System_size = 0xA000;

// Puts the second tool beside the first: Run drives kdtool, Peer drives cpmtools, and both work in
// one folder, so an image written by either can be handed to the other by its bare name.
class Floppy : public kd::test::Kdtool_process {
 protected:
  // Runs a cpmtools command line in the test folder; its exit status.
  int Peer(const std::string& command) {
    const int status = peer.Run(command);
    // Kept so that an assertion on the returned status can print what the tool said; the next call
    // overwrites it.
    peer_output = peer.Output();
    return status;
  }
  void Expect_peer_finds_it_sound(const std::string& image, int cylinders) {
    SCOPED_TRACE(image);
    EXPECT_TRUE(peer.Finds_sound(image, cylinders)) << peer.Output();
  }
  std::vector<uint8_t> File(const std::string& name) { return Read_file(dir.Path(name)); }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    Write_file(dir.Path(name), bytes);
  }
  // What an image holds of a host file: its bytes, the last record filled up.
  static bool Holds(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& host) {
    // Rounds the host size up to whole records of 128 bytes: 300 bytes give (300 + 127) / 128 = 3
    // records, 384 bytes, and an empty file gives 0. The size has to be tested first, because
    // std::equal reads as many bytes from stored as host has. The filler after the host's own
    // bytes is not compared.
    return stored.size() == (host.size() + 127) / 128 * 128 &&
           std::equal(host.begin(), host.end(), stored.begin());
  }
  // Initialised from dir, which belongs to the base class and therefore exists before this member
  // does.
  kd::test::Cpm_peer peer{dir.Root()};
  std::string peer_output;
};

struct Host_file {
  // Joined to the name with a colon for the command lines, as in 15:empty.txt.
  int user;
  std::string name;  // as both tools store it, in lower case for the host
  size_t size;
};

// A file of one record, one of three extents, an empty one and one past 32 extents, in
// three user areas.
const Host_file Files[] = {
    {0, "a.txt", 300}, {3, "three.bin", 40000}, {15, "empty.txt", 0}, {5, "huge.bin", 600000}};

TEST_F(Floppy, AFloppyKdtoolWritesIsSoundToThePeerWithTheSameBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "cpmtools, the peer, is a Linux program";
#endif
  for (int cylinders : {80, 82}) {
    SCOPED_TRACE(cylinders);
    const std::string image = "k" + std::to_string(cylinders) + ".fdd";
    const std::string format = " -f vector06c-" + std::to_string(cylinders) + " ";
    ASSERT_EQ(Run("new " + image + " --floppy " + std::to_string(cylinders)).status, 0);
    for (const auto& f : Files) {
      Put(f.name, Pattern(f.size, static_cast<unsigned>(f.size)));
      ASSERT_EQ(Run("add " + image + " " + f.name + " --as " + std::to_string(f.user) + ":" + f.name).status, 0);
    }
    Expect_peer_finds_it_sound(image, cylinders);
    for (const auto& f : Files) {
      SCOPED_TRACE(f.name);
      const std::string user = std::to_string(f.user) + ":";
      ASSERT_EQ(Peer("cpmcp" + format + image + " " + user + f.name + " peer.out"), 0) << peer_output;
      ASSERT_EQ(Run("get " + image + " " + user + f.name + " kdtool.out").status, 0);
      EXPECT_EQ(File("peer.out"), File("kdtool.out"));
      EXPECT_TRUE(Holds(File("kdtool.out"), File(f.name)));
    }
    ASSERT_EQ(Peer("cpmls" + format + "-D " + image), 0);
    EXPECT_NE(peer_output.find("4 Files occupying    628K,     " +
                               std::to_string(cylinders == 80 ? 128 : 148) + "K Free."),
              std::string::npos)
        << peer_output;
  }
}

TEST_F(Floppy, AFloppyThePeerWritesReadsTheSameThroughKdtool) {
#ifdef _WIN32
  GTEST_SKIP() << "cpmtools, the peer, is a Linux program";
#endif
  for (int cylinders : {80, 82}) {
    SCOPED_TRACE(cylinders);
    const std::string image = "p" + std::to_string(cylinders) + ".fdd";
    const std::string format = " -f vector06c-" + std::to_string(cylinders) + " ";
    ASSERT_EQ(Run("new " + image + " --floppy " + std::to_string(cylinders)).status, 0);
    for (const auto& f : Files) {
      Put(f.name, Pattern(f.size, static_cast<unsigned>(f.size) + 1));
      ASSERT_EQ(Peer("cpmcp" + format + image + " " + f.name + " " + std::to_string(f.user) + ":"), 0)
          << peer_output;
    }
    Expect({"check " + image, 0, "directory: ok\n", ""});
    Expect({"ls " + image + " --json", 0,
            "{\"files\":[{\"slot\":0,\"user\":0,\"name\":\"A\",\"ext\":\"TXT\",\"records\":3,\"size_k\":2},"
            "{\"slot\":1,\"user\":3,\"name\":\"THREE\",\"ext\":\"BIN\",\"records\":313,\"size_k\":40},"
            "{\"slot\":2,\"user\":15,\"name\":\"EMPTY\",\"ext\":\"TXT\",\"records\":0,\"size_k\":0},"
            "{\"slot\":3,\"user\":5,\"name\":\"HUGE\",\"ext\":\"BIN\",\"records\":4688,\"size_k\":586}],"
            "\"free_k\":" + std::to_string(cylinders == 80 ? 128 : 148) +
            ",\"used_k\":628,\"free_entries\":86}\n", ""});
    for (const auto& f : Files) {
      SCOPED_TRACE(f.name);
      ASSERT_EQ(Run("get " + image + " " + std::to_string(f.user) + ":" + f.name + " out").status, 0);
      EXPECT_TRUE(Holds(File("out"), File(f.name)));
    }
  }
}

TEST_F(Floppy, AFullFloppyTakesNoMoreAndStaysSoundBothWays) {
#ifdef _WIN32
  GTEST_SKIP() << "cpmtools, the peer, is a Linux program";
#endif
  Put("all.bin", Pattern(756 * 1024, 9));
  ASSERT_EQ(Run("new k.fdd --floppy 80").status, 0);
  Expect({"add k.fdd all.bin", 0, "", ""});
  Expect({"ls k.fdd", 0, "0 ALL      BIN 756K\nfree 0K used 756K entries 80\n", ""});
  Put("one.txt", {'1'});
  const auto full = File("k.fdd");
  Expect({"add k.fdd one.txt", 1, "", "kdtool: no free space\n"});
  EXPECT_EQ(File("k.fdd"), full);
  Expect_peer_finds_it_sound("k.fdd", 80);
  ASSERT_EQ(Peer("cpmcp -f vector06c-80 k.fdd 0:all.bin peer.out"), 0) << peer_output;
  EXPECT_TRUE(Holds(File("peer.out"), File("all.bin")));

  ASSERT_EQ(Run("new p.fdd --floppy 80").status, 0);
  ASSERT_EQ(Peer("cpmcp -f vector06c-80 p.fdd all.bin 0:"), 0) << peer_output;
  Expect({"ls p.fdd", 0, "0 ALL      BIN 756K\nfree 0K used 756K entries 80\n", ""});
  ASSERT_EQ(Run("get p.fdd ALL.BIN out").status, 0);
  EXPECT_TRUE(Holds(File("out"), File("all.bin")));
}

// A floppy with a system area of its own and files added in the order cp copies them.
class Floppy_with_files : public Floppy {
 protected:
  // When an ASSERT fails in here GoogleTest skips the test body, so the tests can count on f.fdd
  // with its three files and on boot.fdd and host0 to host2 lying in the folder.
  void SetUp() override {
    Put("boot.fdd", Pattern(819200, 77));
    ASSERT_EQ(Run("new f.fdd --floppy 80 --system boot.fdd").status, 0);
    const char* const names[] = {"0:GAME.COM", "0:README.TXT", "3:DATA.BIN"};
    // In the 2K blocks of a floppy these take 6K, 2K and 40K, in the 1K blocks of a quasi-disk 5K,
    // 1K and 40K; the listings in the tests below differ accordingly.
    const size_t sizes[] = {5000, 700, 40000};
    for (int i = 0; i < 3; ++i) {
      Put("host" + std::to_string(i), Pattern(sizes[i], static_cast<unsigned>(i)));
      ASSERT_EQ(Run("add f.fdd host" + std::to_string(i) + " --as " + names[i]).status, 0);
    }
  }
  bool System_kept(const std::string& image) {
    const auto boot = File("boot.fdd"), bytes = File(image);
    // The length is tested first, since std::equal would read System_size bytes from a shorter
    // image too. boot.fdd has 819200 bytes and is long enough.
    return bytes.size() >= System_size &&
           std::equal(boot.begin(), boot.begin() + System_size, bytes.begin());
  }
};

TEST_F(Floppy_with_files, CpToAQuasiDiskAndBackGivesTheSameFloppyByteForByte) {
#ifdef _WIN32
  GTEST_SKIP() << "cpmtools, the peer, is a Linux program";
#endif
  ASSERT_EQ(Run("new a.edd").status, 0);
  Expect({"cp f.fdd '*:*.*' a.edd", 0, "", ""});
  Expect({"ls a.edd", 0,
          "0 GAME     COM   5K\n0 README   TXT   1K\n3 DATA     BIN  40K\n"
          "free 188K used 46K entries 59\n", ""});
  Expect({"check a.edd", 0, "checksums: ok\ndirectory: ok\n", ""});
  ASSERT_EQ(Run("new g.fdd --floppy 80 --system f.fdd").status, 0);
  Expect({"cp a.edd '*:*.*' g.fdd", 0, "", ""});
  EXPECT_EQ(File("g.fdd"), File("f.fdd"));
  Expect_peer_finds_it_sound("g.fdd", 80);
}

TEST_F(Floppy_with_files, CpIsAllOrNothing) {
  Put("big", Pattern(200 * 1024, 5));
  // Copied by user number, this file comes before 3:DATA.BIN. GAME.COM, README.TXT and BIG.BIN
  // need 5 + 1 + 200 = 206K of the 234K on a quasi-disk, and the 28K left are too few for the 40K
  // of DATA.BIN, which is why the first message names that file.
  ASSERT_EQ(Run("add f.fdd big --as 1:BIG.BIN").status, 0);
  ASSERT_EQ(Run("new a.edd").status, 0);
  Put("host", {'x'});
  // Makes the second case collide, while the first gets past it with --replace and reaches the
  // count of free space.
  ASSERT_EQ(Run("add a.edd host --as README.TXT").status, 0);
  const auto before = File("a.edd");
  const Case cases[] = {
      {"cp f.fdd '*:*.*' a.edd --replace", 1, "", "kdtool: no free space on a.edd for 3:DATA.BIN\n"},
      {"cp f.fdd README.TXT GAME.COM a.edd", 1, "",
       "kdtool: 0:README.TXT exists on a.edd (--replace replaces it)\n"},
      {"cp f.fdd NONE.TXT a.edd", 1, "", "kdtool: no such file: NONE.TXT\n"},
  };
  for (const Case& c : cases) {
    Expect(c);
    // The cases share a.edd, so a partial copy left by one would also spoil the start of the next.
    EXPECT_EQ(File("a.edd"), before);
  }
}

TEST_F(Floppy_with_files, EveryCommandKeepsTheSystemArea) {
  EXPECT_TRUE(System_kept("f.fdd"));
  std::filesystem::create_directory(dir.Path("in"));
  Put("in/NEW.TXT", {'n', '\n'});
  ASSERT_EQ(Run("new a.edd").status, 0);
  ASSERT_EQ(Run("add a.edd host1 --as QUASI.TXT").status, 0);
  // The commands build on one another and f.fdd is not reset between them: NEW.TXT must exist
  // before it is replaced, renamed to OLD.TXT and removed. In another order some would no longer
  // end with 0.
  const char* const commands[] = {
      "add f.fdd in/NEW.TXT",        "add f.fdd host0 --as NEW.TXT --replace",
      "ren f.fdd NEW.TXT OLD.TXT",   "rm f.fdd OLD.TXT",
      "cp a.edd QUASI.TXT f.fdd",    "check f.fdd --repair",
      "unpack f.fdd out",            "get f.fdd '3:*.*' got",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Run(command).status, 0);
    EXPECT_TRUE(System_kept("f.fdd"));
  }
  // The system area of an 80-cylinder floppy also serves one of 82. The folder holds a single file
  // of two bytes, which takes one block and one entry and so leaves 774K of 776K and 127 of 128
  // entries.
  Expect({"pack p.fdd in --floppy 82 --system f.fdd", 0, "", ""});
  EXPECT_TRUE(System_kept("p.fdd"));
  EXPECT_EQ(File("p.fdd").size(), 839680u);
  Expect({"ls p.fdd", 0, "0 NEW      TXT   2K\nfree 774K used 2K entries 127\n", ""});
}

TEST_F(Floppy_with_files, ListingCheckAndWhatAFloppyRefuses) {
  Put("short.fdd", std::vector<uint8_t>(819199, 0xE5));
  Put("zero.fdd", std::vector<uint8_t>(839680, 0));
  // clang-format off
  const Case cases[] = {
      {"ls f.fdd", 0, "0 GAME     COM   6K\n0 README   TXT   2K\n3 DATA     BIN  40K\n"
                      "free 708K used 48K entries 123\n", ""},
      {"check f.fdd", 0, "directory: ok\n", ""},
      {"check f.fdd --repair", 0, "checksums: none on a floppy, nothing to repair\ndirectory: ok\n", ""},
      {"ls short.fdd", 1, "", "kdtool: not a quasi-disk or floppy image (size 819199; accepted: 262,144 bytes or 2 to 16 times that, 819,200 or 839,680 for a floppy): short.fdd; kdtool salvage short.fdd OUT makes an image of the nearest size\n"},
      {"get zero.fdd A.TXT", 1, "", "kdtool: zero.fdd is not formatted (all zero bytes); kdtool new "
                                    "zero.fdd --floppy 82 --force makes a blank floppy\n"},
      {"new x.fdd --floppy 81", 2, "", "kdtool: --floppy needs 80 or 82 (cylinders)\n*"},
      {"new x.fdd --system f.fdd", 2, "", "kdtool: --system goes with --floppy\n*"},
      {"new x.fdd --floppy 80 --disks 2", 2, "", "kdtool: --floppy does not go with --disk or --disks\n*"},
      {"new x.fdd --floppy 80 --system host0", 1, "", "kdtool: not a quasi-disk or floppy image (size 5000; accepted: 262,144 bytes or 2 to 16 times that, 819,200 or 839,680 for a floppy): host0; kdtool salvage host0 OUT makes an image of the nearest size\n"},
      {"new x.fdd --floppy 80", 0, "", ""},
      {"new y.fdd --floppy 80 --system x.fdd", 0, "", ""},
      {"new z.fdd --floppy 82 --system y.edd", 1, "", "kdtool: no such image file: y.edd\n"},
      {"new f.fdd --disk 1", 1, "", "kdtool: f.fdd is a floppy image, not a file of quasi-disks\n"},
      {"split f.fdd parts", 1, "", "kdtool: f.fdd is a floppy image, not a file of quasi-disks\n"},
      {"join j.bin f.fdd", 1, "", "kdtool: not a single quasi-disk image (size 819200): f.fdd\n"},
  };
  // clang-format on
  const auto before = File("f.fdd");
  for (const Case& c : cases) Expect(c);
  EXPECT_EQ(File("f.fdd"), before);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("parts")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("j.bin")));
  const auto blank = File("x.fdd");
  EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](uint8_t b) { return b == 0xE5; }));
  EXPECT_EQ(File("y.fdd"), blank);
  Write_file(dir.Path("a.edd"), std::vector<uint8_t>(262144, 0xE5));
  Expect({"new q.fdd --floppy 80 --system a.edd", 1, "", "kdtool: not a floppy image (size 262144): a.edd\n"});
}

TEST_F(Floppy, DamagedFloppiesAreReportedAndNeverCrashKdtool) {
  struct {
    const char* what;
    // A plain function pointer will do because the lambdas capture nothing; each writes its bad
    // entries into the state it is given.
    void (*damage)(kd::KD_state&);
    std::string check;
  } const cases[] = {
      {"block past the last",
       [](kd::KD_state& kd) { kd::test::Put_entry(kd, 0, 0, "A", "", 0, 16, {380}); },
       "directory: entry 0: block 380 of 0:A is outside the data blocks 2..379\n"},
      {"block in the directory",
       [](kd::KD_state& kd) { kd::test::Put_entry(kd, 0, 0, "A", "", 0, 16, {1}); },
       "directory: entry 0: block 1 of 0:A is outside the data blocks 2..379\n"},
      {"block owned twice",
       [](kd::KD_state& kd) {
         // Two files with sound entries of their own, wrong only in that they name the same block.
         kd::test::Put_entry(kd, 0, 0, "A", "", 0, 16, {300});
         kd::test::Put_entry(kd, 1, 0, "B", "", 0, 16, {300});
       },
       "directory: entries 0, 1: block 300 is claimed by 0:A and 0:B\n"},
      {"RC above 128",
       [](kd::KD_state& kd) { kd::test::Put_entry(kd, 0, 0, "A", "", 0, 200, {2, 3}); },
       "directory: entry 0: 0:A has an extent of 200 records (at most 128)\n"},
      {"a user byte of 0x20",
       [](kd::KD_state& kd) { kd::test::Put_entry(kd, 7, 0x20, "A", "", 0, 16, {2}); },
       "directory: entry 7: user byte 0x20 is neither a user number nor free (the listing passes "
       "over it)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new blank state per case keeps the damage of one out of the next. Its blocks end at 379,
    // so 380 is the first outside, and block 1 is the second of the two directory blocks.
    auto kd = kd::test::Blank_state(kd::Floppy_80);
    c.damage(*kd);
    Write_image(*kd, "d.fdd");
    Expect({"check d.fdd", 1, c.check, ""});
    EXPECT_EQ(Run("ls d.fdd").status, 0);
    // On a damaged directory get may copy what it finds or refuse; both are accepted, and a status
    // other than 0 or 1 fails the test.
    const int status = Run("get d.fdd '*:*.*' out").status;
    EXPECT_TRUE(status == 0 || status == 1) << status;
  }
}

// Extent numbers reach 8191 on a floppy: sixty-four files that skip from extent 0 to the last
// are half a million missing extents, told as one run per file.
TEST_F(Floppy, ThousandsOfMissingExtentsAreOneLinePerFile) {
  auto kd = kd::test::Blank_state(kd::Floppy_80);
  std::string lines;
  // Two entries per file fill all 128 slots. Each pair lacks extents 1 to 8190, in all 64 * 8190 =
  // 524160, yet 64 lines are expected.
  for (int f = 0; f < 64; ++f) {
    const std::string name = "F" + std::to_string(f);
    kd::test::Put_entry(*kd, 2 * f, 0, name, "", 0, 1, {});
    kd::test::Put_entry(*kd, 2 * f + 1, 0, name, "", 0, 1, {});
    // Both entries were put in alike; this moves the second to the last extent. Without it the
    // pair would be the same extent twice and not a gap.
    kd::Set_extent_number(*kd->layout, kd->Entry(2 * f + 1), 8191);
    lines += "directory: entry " + std::to_string(2 * f) + ": 0:" + name +
             " has no extents 1..8190 but a later one\n";
  }
  Write_image(*kd, "d.fdd");
  Expect({"check d.fdd", 1, lines, ""});
}

}  // namespace
