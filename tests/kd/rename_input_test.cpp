// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/rename_input.h"

#include <gtest/gtest.h>

#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Key;

// Key_text has fixed columns and writes user 10 as A. Input_text drops blanks, even inside a name,
// and keeps the dot when the extension is blank.
TEST(Rename_text, KeyTextAndInputText) {
  EXPECT_EQ(Key_text(Key(0, "FILE", "TXT")), "0 FILE    TXT");
  EXPECT_EQ(Key_text(Key(10, "FILE", "TXT")), "A FILE    TXT");
  EXPECT_EQ(Input_text(Key(0, "FILE", "TXT")), "FILE.TXT");
  EXPECT_EQ(Input_text(Key(0, "README", "")), "README.");
  EXPECT_EQ(Input_text(Key(0, "MY FILE", "A B")), "MYFILE.AB");
}

struct Make_case {
  std::string input;
  std::string name, ext;  // expected, blank-filled
  bool ok_enabled;
};

// The last dot splits the input, so A.B.C gives the name A.B and the extension C. Parts that are
// too long are cut to 8 and 3 bytes, and a blank name discards the extension as well.
TEST(Make_fn, BuildsTheKeyFromTheInput) {
  const std::string offered = Key_text(Key(0, "FILE", "TXT"));
  // clang-format off
  const Make_case cases[] = {
      {"ABCDEFGHIJ.COMX", "ABCDEFGH", "COM", true},
      {"A.B.C", "A.B     ", "C  ", true},
      {".TXT", "        ", "   ", false},
      {"README", "README  ", "   ", true},
      {"ABCDEFGHIJKL", "ABCDEFGH", "   ", true},
      {"FILE.TXT", "FILE    ", "TXT", false},  // the offered key again
      {"", "        ", "   ", false},
      {"FILE.", "FILE    ", "   ", true},
      {"X.", "X       ", "   ", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Slot cur = Key(0, "OLD", "OLD");
    // Make_fn must clear byte 12 but leave byte 15 alone; nonzero values in both tell the two
    // apart.
    cur[12] = 5;
    cur[15] = 99;
    const auto r = Make_fn(cur, c.input, offered);
    EXPECT_EQ(std::string(cur.begin() + 1, cur.begin() + 9), c.name);
    EXPECT_EQ(std::string(cur.begin() + 9, cur.begin() + 12), c.ext);
    EXPECT_EQ(cur[12], 0);
    EXPECT_EQ(cur[15], 99);
    EXPECT_EQ(r.ok_enabled, c.ok_enabled);
    // A blank key is shown as 11 blanks without a user digit; other keys take 13 characters.
    const bool blank = c.name + c.ext == std::string(11, ' ');
    EXPECT_EQ(r.result_text, blank ? std::string(11, ' ') : "0 " + c.name + c.ext);
  }
}

// The user comes from the slot, not from the typed text, so the same input yields a different key
// once the user changes.
TEST(Make_fn, ChangingOnlyTheUserEnablesRename) {
  const std::string offered = Key_text(Key(0, "FILE", "TXT"));
  Slot cur = Key(3, "FILE", "TXT");
  auto r = Make_fn(cur, "FILE.TXT", offered);
  EXPECT_EQ(r.result_text, "3 FILE    TXT");
  EXPECT_TRUE(r.ok_enabled);
  cur[0] = 0;
  EXPECT_FALSE(Make_fn(cur, "FILE.TXT", offered).ok_enabled);
}

// Input_text has already lost the blank, so the untouched input differs from the offered key and
// rename is enabled without any typing.
TEST(Make_fn, ABlankInsideTheOfferedNameIsDropped) {
  const std::string offered = Key_text(Key(0, "MY FILE", ""));
  Slot cur = Key(0, "MY FILE", "");
  const auto r = Make_fn(cur, Input_text(cur), offered);
  EXPECT_EQ(r.result_text, "0 MYFILE     ");
  EXPECT_TRUE(r.ok_enabled);
}

// Unlike Test_fn, this filter lets backspace and the dot through and turns a blank into A.
TEST(Key_press_filter, TypedCharacters) {
  for (int c = 0; c < 256; ++c) {
    uint8_t expected = 'A';
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == 0x08 || c == '.') expected = uint8_t(c);
    if (c >= 'a' && c <= 'z') expected = uint8_t(c - 0x20);
    EXPECT_EQ(Key_press_filter(uint8_t(c)), expected) << c;
  }
}

// With KOI-7 a Cyrillic letter of either case is its capital's byte, and a Latin letter or
// a sign that shares a byte with one is filtered as in code page 1251.
TEST(Typed_key, CyrillicLettersAsTheirKoi7BytesWithKoi7) {
  // clang-format off
  const struct { char32_t typed; uint8_t cp1251, koi7; } cases[] = {
      {U'a', 'A', 'A'},   {U'Z', 'Z', 'Z'},   {U'7', '7', '7'},   {U'.', '.', '.'},
      {U'\b', 0x08, 0x08}, {U'{', 'A', 'A'},   {U'`', 'A', 'A'},   {U'-', 'A', 'A'},
      {U'ю', 'A', 0x60},  {U'А', 'A', 0x61},  {U'п', 'A', 0x70},  {U'Ч', 'A', 0x7E},
      {U'ё', 'A', 0x65},  {U'Ъ', 'A', 'A'},   {U'€', 'A', 'A'},   {U'中', 'A', 'A'},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Typed_key(c.typed, Code_page::Cp1251), c.cp1251) << uint32_t(c.typed);
    EXPECT_EQ(Typed_key(c.typed, Code_page::Koi7), c.koi7) << uint32_t(c.typed);
  }
}

}  // namespace
}  // namespace kd
