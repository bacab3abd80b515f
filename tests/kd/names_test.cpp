// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/names.h"

#include <gtest/gtest.h>

#include "support/image_fixture.h"

namespace kd {
namespace {

// Checks the conversions between host paths and the name fields of a slot, in both directions. One
// table feeds paths to Get_fn and compares the blank-filled fields it leaves in the current entry;
// another feeds fields to Default_host_name and compares the path. Both share this struct, so path
// is the input in the first table and the expected result in the second. The byte mapping and the
// test for a blank name are checked on their own.
struct Name_case {
  std::string path;
  std::string name;  // 8 bytes
  std::string ext;   // 3 bytes
};

// Byte 0 of a slot is the user, so the name takes bytes 1 to 8 and the extension bytes 9 to 11.
std::string Name_of(const Slot& s) { return std::string(s.begin() + 1, s.begin() + 9); }
std::string Ext_of(const Slot& s) { return std::string(s.begin() + 9, s.begin() + 12); }

TEST(Get_fn, DerivesTheEightDotThreeName) {
  // clang-format off
  const Name_case cases[] = {
      {"C:\\DIR.X\\readme.txt", "README  ", "TXT"},
      {"C:\\DIR.X\\readme", "README  ", "   "},
      {"C:\\a\\longfilename.pas", "LONGFILE", "PAS"},
      {"C:\\a\\verylongname.text", "VERYLONG", "TEX"},
      {"C:\\a\\noext", "NOEXT   ", "   "},
      {"C:\\a\\.hidden", "AHIDDEN ", "   "},
      {"C:\\a\\x.tar.gz", "XATAR   ", "GZ "},
      {"C:\\a\\file.", "FILE    ", "   "},
      {"C:\\a\\my file.htm", "MY FILE ", "HTM"},
      {"C:\\a\\my_prog-1.com", "MYAPROGA", "COM"},
      {"C:\\a\\a$b.c~", "AAB     ", "CA "},
      {"C:\\a\\файл.txt", "AAAA    ", "TXT"},
      {"C:\\a\\123.bin", "123     ", "BIN"},
      {"C:\\a\\  .txt", "        ", "TXT"},
      {"C:\\a\\.bashrc.bak", "ABASHRC ", "BAK"},
      // This host's separator gives the same names.
      {"/home/u/dir.x/readme.txt", "README  ", "TXT"},
      {"/home/u/dir.x/readme", "README  ", "   "},
      {"/tmp/файл.txt", "AAAA    ", "TXT"},
      {"/tmp/Ёлка.bin", "AAAA    ", "BIN"},
      {"/tmp/日本語.dat", "AAA     ", "DAT"},  // three-byte characters count once
      {"/a", "A       ", "   "},
      {"/", "        ", "   "},
      {"", "        ", "   "},
  };
  // clang-format on
  auto kd = test::Blank_state();
  // x.tar.gz splits at its last dot; the earlier dot becomes A, like other bytes outside the
  // alphabet, which gives XATAR and GZ. A lone leading dot starts no extension, so .hidden gives
  // AHIDDEN.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Stale values go in first, so the zeros expected below must come from Get_fn itself.
    kd->Cur_entry().fill(0x77);
    kd->Cur_blocks.fill(9);
    Get_fn(*kd, c.path);
    const Slot& cur = kd->Cur_entry();
    EXPECT_EQ(Name_of(cur), c.name);
    EXPECT_EQ(Ext_of(cur), c.ext);
    EXPECT_EQ(cur[0], 0);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(cur[i], 0);
    for (uint8_t b : kd->Cur_blocks) EXPECT_EQ(b, 0);
  }
}

TEST(Test_fn, MapsEveryByteOntoTheNameAlphabet) {
  for (int c = 0; c < 256; ++c) {
    const uint8_t r = Test_fn(static_cast<uint8_t>(c));
    uint8_t expected = 'A';
    if (c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) expected = uint8_t(c);
    if (c >= 'a' && c <= 'z') expected = uint8_t(c - 0x20);
    EXPECT_EQ(r, expected) << c;
  }
}

// An extension alone does not make a name valid, while one non-blank byte in the last name
// position does.
TEST(Name_is_valid, NeedsANonBlankNameByte) {
  EXPECT_FALSE(Name_is_valid(test::Key(0, "", "TXT")));
  EXPECT_TRUE(Name_is_valid(test::Key(0, "       X", "")));
  EXPECT_TRUE(Name_is_valid(test::Key(0, "A", "")));
}

// Blanks are dropped, and slashes become underscores. A result of one or two dots, which a host
// reads as a folder, gets an underscore in front.
TEST(Default_host_name, JoinsNameAndExtensionSafely) {
  // clang-format off
  const Name_case cases[] = {
      {"ABCD", "AB CD   ", "   "},
      {"ABCD.TX", "AB CD   ", "T X"},
      {"README.TXT", "README  ", "TXT"},
      {"\xCF\xD0\xC8.\xC4\xC0\xD2", "\xCF\xD0\xC8     ", "\xC4\xC0\xD2"},  // code page 1251 kept
      {"lower.c", "lower   ", "c  "},                                     // no change of case
      {"A_B.C_D", "A/B     ", "C\\D"},
      {"A_B", std::string("A\x01" "B     ", 8), "   "},
      {"_.", ".       ", "   "},
      {"_..", "..      ", "   "},
      {"...", ".       ", ".  "},
      {"_", "        ", "   "},
      {".X", "        ", "X  "},
  };
  // clang-format on
  for (const auto& c : cases) {
    Slot s = test::Key(0, "", "");
    std::copy(c.name.begin(), c.name.end(), s.begin() + 1);
    std::copy(c.ext.begin(), c.ext.end(), s.begin() + 9);
    EXPECT_EQ(Default_host_name(s), c.path);
  }
}

}  // namespace
}  // namespace kd
