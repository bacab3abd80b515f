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

TEST(Get_fn, UnderKoi7TakesCyrillicLettersAsTheMachineShowsThem) {
  // clang-format off
  const Name_case cases[] = {
      {"/tmp/Привет.txt", "priwet  ", "TXT"},
      {"/tmp/игра.com", "igra    ", "COM"},
      {"/tmp/Ёлка.bin", "elka    ", "BIN"},        // Ё as Е
      {"/tmp/Объём.dat", "obAem   ", "DAT"},       // no Ъ in the table; Ё as Е
      {"/tmp/readme.txt", "README  ", "TXT"},      // Latin letters still capitals
      {"/tmp/a{b}~`.c|", "AABAAA  ", "CA "},        // the signs that share Cyrillic bytes
      {"/tmp/日本.dat", "AA      ", "DAT"},
      {"/tmp/mixДа.bin", "MIXda   ", "BIN"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Slot key = Host_path_key(c.path, Code_page::Koi7);
    EXPECT_EQ(Name_of(key), c.name);
    EXPECT_EQ(Ext_of(key), c.ext);
  }
}

TEST(Name_text, BytesAndCharactersBothWaysInEitherCodePage) {
  struct Case {
    uint8_t byte;
    char32_t cp1251, koi7;
    uint8_t koi7_typed;  // the byte the character shown under KOI-7 is typed as
  };
  for (const Case& c : {Case{'A', U'A', U'A', 'A'}, Case{0x5F, U'_', U'_', 0x5F},
                        Case{0x60, U'`', U'Ю', 0x60}, Case{0x61, U'a', U'А', 0x61},
                        Case{0x70, U'p', U'П', 0x70}, Case{0x7E, U'~', U'Ч', 0x7E},
                        Case{0x7F, 0x7F, 0x7F, 0x7F},
                        // A Cyrillic byte of code page 1251 shows as itself, but a Cyrillic
                        // letter typed under KOI-7 is the machine's byte.
                        Case{0xC0, U'А', U'А', 0x61}, Case{0xFF, U'я', U'я', 0x71}}) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Shown_character(c.byte, Code_page::Cp1251), c.cp1251);
    EXPECT_EQ(Shown_character(c.byte, Code_page::Koi7), c.koi7);
    EXPECT_EQ(Typed_byte(c.cp1251, Code_page::Cp1251), c.byte);
    EXPECT_EQ(Typed_byte(c.koi7, Code_page::Koi7), c.koi7_typed);
  }
  // Typed under KOI-7: small Cyrillic letters as capitals, Ё as Е, no byte for Ъ.
  EXPECT_EQ(Typed_byte(U'п', Code_page::Koi7), 0x70);
  EXPECT_EQ(Typed_byte(U'Ё', Code_page::Koi7), 0x65);
  EXPECT_EQ(Typed_byte(U'ё', Code_page::Koi7), 0x65);
  EXPECT_EQ(Typed_byte(U'Ъ', Code_page::Koi7), std::nullopt);
  EXPECT_EQ(Typed_byte(U'Ъ', Code_page::Cp1251), 0xDA);
  EXPECT_EQ(Typed_byte(U'日', Code_page::Cp1251), std::nullopt);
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
    EXPECT_EQ(Default_host_name(s, Host_names::Posix), c.path);
  }
}

TEST(Default_host_name, OnWindowsNamesNoDeviceNoStreamAndKeepTheirLastCharacter) {
  // clang-format off
  const Name_case cases[] = {
      {"README.TXT", "README  ", "TXT"},
      {"A_B.C_D", "A:B     ", "C*D"},            // "A:B" would be stream B of file A
      {"_____.TXT", "<>?\"|   ", "TXT"},
      {"_CON", "CON     ", "   "},
      {"_nul.txt", "nul     ", "txt"},          // a device whatever the case and extension
      {"_COM1.COM", "COM1    ", "COM"},
      {"_LPT9", "LPT9    ", "   "},
      {"CONSOLE", "CONSOLE ", "   "},
      {"COM10", "COM10   ", "   "},
      {"A_", "A.      ", "   "},                // Windows would drop the dot: A. would be A
      {"__", ".       ", "   "},
      {".._", ".       ", ".  "},
      {"_", "        ", "   "},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Slot s = test::Key(0, "", "");
    std::copy(c.name.begin(), c.name.end(), s.begin() + 1);
    std::copy(c.ext.begin(), c.ext.end(), s.begin() + 9);
    EXPECT_EQ(Default_host_name(s, Host_names::Windows), c.path);
  }
}

}  // namespace
}  // namespace kd
