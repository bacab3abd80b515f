// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool dump, poke and disasm: the bytes shown and written, compared byte for byte with the
// image, on both layouts.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "kd/checksum.h"
#include "kd/image_file.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Dump : public kd::test::Kdtool_process {
 protected:
  void SetUp() override {
    quasi = kd::test::Disk_with_every_owner(kd::Quasi_disk);
    floppy = kd::test::Disk_with_every_owner(kd::Floppy_80);
    for (int i = 0; i < 0xA000; ++i) floppy->KD_image[i] = static_cast<uint8_t>(i * 7);  // the system area
    Write_image(*quasi, "q.edd");
    Write_image(*floppy, "f.fdd");
  }
  // The records of a layout's blocks from first, count records, in record order.
  static Bytes Records(const kd::KD_state& kd, int block, int first, int count) {
    Bytes bytes;
    for (int r = first; r < first + count; ++r) {
      const int per_block = kd.layout->records_per_block;
      const int32_t at = kd.layout->record_offset(block + r / per_block, r % per_block);
      bytes.insert(bytes.end(), &kd.KD_image[at], &kd.KD_image[at] + kd::Record_size);
    }
    return bytes;
  }
  std::unique_ptr<kd::KD_state> quasi, floppy;
};

// The bytes of dump's "OFFSET  HH HH ...  CHARACTERS" lines, checking that the offsets run on.
Bytes Dumped_bytes(const std::string& text) {
  Bytes bytes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 7 || line.substr(5, 2) != "  " || !std::isxdigit(static_cast<unsigned char>(line[0]))) continue;
    EXPECT_EQ(std::stoul(line.substr(0, 5), nullptr, 16), bytes.size()) << line;
    for (size_t at = 7; at + 2 <= line.size() && line[at - 1] == ' ' && line[at] != ' '; at += 3)
      bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

std::string First_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(Dump, ShowsTheBytesOfEachSelectionWithItsOwner) {
  struct Dump_case {
    std::string args, header;
    std::function<Bytes()> bytes;
  };
  const int a_last = 2 + 16;  // Disk_with_every_owner's numbers: B.TXT in a_last + 3 and + 4
  const Dump_case cases[] = {
      {"q.edd --block 21", "q.edd: block 21, 0:B.TXT", [&] { return Records(*quasi, 21, 0, 8); }},
      {"q.edd --block 22", "q.edd: block 22, 0:B.TXT and 0:C.TXT, claimed twice",
       [&] { return Records(*quasi, 22, 0, 8); }},
      {"q.edd --block 0", "q.edd: block 0, the directory", [&] { return Records(*quasi, 0, 0, 8); }},
      {"q.edd --block 30", "q.edd: block 30, a file without a first extent", [&] { return Records(*quasi, 30, 0, 8); }},
      {"q.edd --sector 170", "q.edd: sector 170, record 2 of block 21, 0:B.TXT",
       [&] { return Records(*quasi, 21, 2, 1); }},
      {"q.edd --file B.TXT", "q.edd: 0:B.TXT, 16 records", [&] { return Records(*quasi, a_last + 3, 0, 16); }},
      {"q.edd --file a.com", "q.edd: 0:A.COM, 136 records", [&] { return Records(*quasi, 2, 0, 136); }},
      {"q.edd", "q.edd: the whole disk, 262,144 bytes", [&] { return Bytes(quasi->KD_image.begin(), quasi->KD_image.end()); }},
      {"f.fdd --system", "f.fdd: the system area, 40,960 bytes",
       [&] { return Bytes(floppy->KD_image.begin(), floppy->KD_image.begin() + 0xA000); }},
      {"f.fdd --block 13", "f.fdd: block 13, 0:B.TXT", [&] { return Records(*floppy, 13, 0, 16); }},
      {"f.fdd --file B.TXT", "f.fdd: 0:B.TXT, 16 records", [&] { return Records(*floppy, 13, 0, 16); }},
  };
  for (const Dump_case& c : cases) {
    SCOPED_TRACE(c.args);
    const kd::test::Result r = Run("dump " + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(First_line(r.out), c.header);
    EXPECT_EQ(Dumped_bytes(r.out), c.bytes());
  }
}

TEST_F(Dump, SaysEachSectorsStoredAndComputedChecksumOnAQuasiDiskOnly) {
  const std::string block = Run("dump q.edd --block 21").out;
  for (int r = 0; r < 8; ++r) {
    const int s = 8 * 21 + r;
    const Bytes sector = Records(*quasi, 21, r, 1);
    uint8_t sum = 0;
    for (uint8_t byte : sector) sum = static_cast<uint8_t>(sum + byte);
    const uint8_t* stored = &quasi->KD_image[kd::Checksum_table + 2 * s];
    char line[128];
    std::snprintf(line, sizeof line, "sector %d (block 21 record %d) at %05X: checksum %02X %02X, computed %02X%s\n",
                  s, r, kd::Sector_offset(s), stored[0], stored[1], sum, r == 2 ? " (wrong)" : "");
    EXPECT_NE(block.find(line), std::string::npos) << line;
  }
  const std::string on_floppy = Run("dump f.fdd --sector 208").out;
  EXPECT_NE(on_floppy.find("\nrecord 208 (block 13 record 0) at 10800\n"), std::string::npos) << on_floppy;
  const std::string json = Run("dump q.edd --sector 170 --json").out;
  EXPECT_EQ(json.substr(0, 60), "{\"what\":\"sector 170, record 2 of block 21, 0:B.TXT\",\"owner\":");
  EXPECT_NE(json.find("\"record\":170,\"block\":21,\"checksum\":["), std::string::npos) << json;
}

TEST_F(Dump, RefusesWhatTheDiskDoesNotHold) {
  const kd::test::Case cases[] = {
      {"dump q.edd --system", 1, "", "kdtool: a quasi-disk has no system area (--system is a floppy's)\n"},
      {"dump q.edd --block 236", 2, "", "kdtool: --block needs a number from 0 to 235: 236\n*"},
      {"dump f.fdd --block 380", 2, "", "kdtool: --block needs a number from 0 to 379: 380\n*"},
      {"dump q.edd --sector 1888", 2, "", "kdtool: --sector needs a number from 0 to 1887: 1888\n*"},
      {"dump q.edd --block 1 --sector 2", 2, "", "kdtool: dump shows one of --block, --sector, --file and --system\n*"},
      {"dump q.edd --file '*.TXT'", 1, "", "kdtool: *.TXT names 2 files: dump shows one\n"},
  };
  for (const kd::test::Case& c : cases) Expect(c);
}

TEST_F(Dump, PokeWritesAllOrNoneAndRecomputesTheTableUnlessKept) {
  struct Poke_case {
    std::string args;
    int status;
    std::function<void(kd::KD_state&)> change;  // what the image must then hold; none: as it was
  };
  const auto set = [](int32_t at, Bytes bytes) {
    return [=](kd::KD_state& kd) { std::copy(bytes.begin(), bytes.end(), kd.KD_image.begin() + at); };
  };
  const auto recomputed = [](std::function<void(kd::KD_state&)> change) {
    return [=](kd::KD_state& kd) {
      change(kd);
      kd::KS_kd(kd);
    };
  };
  const Poke_case cases[] = {
      {"q.edd 35A80 41 4243", 0, recomputed(set(0x35A80, {0x41, 0x42, 0x43}))},
      {"q.edd 0x35A80 41 --keep-checksums", 0, set(0x35A80, {0x41})},
      {"q.edd 7F ff00 --block 21", 0, recomputed([&](kd::KD_state& kd) {  // the last byte of record 0, the first of 1
         kd.KD_image[kd::Sector_offset(168) + 127] = 0xFF;
         kd.KD_image[kd::Sector_offset(169)] = 0x00;
       })},
      {"q.edd 3FF AABB --block 21", 1, {}},  // past the block's end
      {"q.edd 3FFFF 0102", 1, {}},           // past the disk's end
      {"q.edd 40000 01", 1, {}},
      {"q.edd 100 41 4G", 2, {}},   // a bad word after a good one
      {"q.edd 100 414", 2, {}},
      {"q.edd 3F000 00", 1, {}},    // the table, which would be recomputed
      {"q.edd 3F000 00 --keep-checksums", 0, set(0x3F000, {0x00})},
      {"f.fdd 100 00", 1, {}},      // the system area
      {"f.fdd A000 0F", 0, set(0xA000, {0x0F})},
      {"f.fdd 7FF 01 --block 13", 0, set(0xA000 + 13 * 2048 + 0x7FF, {0x01})},
  };
  for (const Poke_case& c : cases) {
    SCOPED_TRACE(c.args);
    const bool on_floppy = c.args[0] == 'f';
    const std::string name = on_floppy ? "f.fdd" : "q.edd";
    const kd::KD_state& before = on_floppy ? *floppy : *quasi;
    Write_image(before, name);
    auto expected = std::make_unique<kd::KD_state>(before);
    if (c.change) c.change(*expected);
    EXPECT_EQ(Run("poke " + c.args).status, c.status);
    EXPECT_EQ(kd::test::Read_file(dir.Path(name)), Bytes(expected->KD_image.begin(), expected->KD_image.end()));
  }
}

TEST_F(Dump, PokeChangesOnlyTheChosenDiskOfAFileOfSeveral) {
  Bytes two(quasi->KD_image.begin(), quasi->KD_image.end());
  two.insert(two.end(), quasi->KD_image.begin(), quasi->KD_image.end());
  kd::test::Write_file(dir.Path("two.edd"), two);
  EXPECT_EQ(Run("poke two.edd 10 AB --disk 2 --keep-checksums").status, 0);
  two[kd::Image_size + 0x10] = 0xAB;
  EXPECT_EQ(kd::test::Read_file(dir.Path("two.edd")), two);
  EXPECT_EQ(Run("poke two.edd 10 AB").status, 2);  // which disk?
}

TEST_F(Dump, DisasmListsAComFileAtItsOrigin) {
  auto kd = kd::test::Blank_state();
  const Bytes program = {0xC3, 0x04, 0x01, 0x00, 0x3E, 0x41, 0xCD, 0x04, 0x00, 0xC9};  // JMP, NOP, MVI, CALL 4, RET
  kd::test::Add_bytes(*kd, "PROG", "COM", program);
  kd::KS_kd(*kd);
  Write_image(*kd, "p.edd");
  const std::string at_100 = Run("disasm p.edd PROG.COM").out;
  EXPECT_EQ(at_100.substr(0, at_100.find("\nL0104:\n")), "0100  C3 04 01   JMP  0104h\n0103  00         NOP");
  for (const char* line : {"\n0104  3E 41      MVI  A,41h\n", "\n0106  CD 04 00   CALL 0004h\n", "\n0109  C9         RET\n"})
    EXPECT_NE(at_100.find(line), std::string::npos) << line << at_100;
  const std::string at_0 = Run("disasm p.edd PROG.COM --org 0").out;
  EXPECT_EQ(at_0.substr(0, 28), "0000  C3 04 01   JMP  0104h\n");  // outside the file: no label
  EXPECT_NE(at_0.find("\nL0004:\n0004  3E 41"), std::string::npos);  // CALL 4 lands in it now
  Expect({"disasm p.edd NONE.COM", 1, "", "kdtool: no such file: NONE.COM\n"});
  Expect({"disasm p.edd PROG.COM --org 10000", 2, "", "kdtool: --org needs a number from 0 to FFFF (hex): 10000\n*"});
}

}  // namespace
