// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/rename_input.h"

#include <algorithm>
#include <cstdio>

#include "kd/names.h"

namespace kd {

std::string Input_text(const Slot& slot) {
  return Without_blanks(slot, Name_byte, 8) + "." + Without_blanks(slot, Ext_byte, 3);
}

Make_fn_result Make_fn(Slot& cur, const std::string& input, const std::string& offered) {
  cur[EX_byte] = 0;
  std::fill(cur.begin() + Name_byte, cur.begin() + EX_byte, ' ');
  const size_t n = input.size();
  const size_t dot = input.rfind('.');
  // "FILE.TXT" gives d = 5: four name characters from index 0, then three extension characters
  // from index 5. With the dot in front d is 1, neither branch below copies anything, and the key
  // stays blank.
  const size_t d = dot == std::string::npos ? 0 : dot + 1;  // 1-based, 0 for none
  auto copy = [&](size_t from, size_t count, int byte) {
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(from), count, cur.begin() + byte);
  };
  if (d >= 2) {
    copy(0, std::min<size_t>(d - 1, 8), Name_byte);
    copy(d, std::min<size_t>(n - d, 3), Ext_byte);
  } else if (d == 0 && n > 0) {
    copy(0, std::min<size_t>(n, 8), Name_byte);
  }
  const std::string eleven(cur.begin() + Name_byte, cur.begin() + EX_byte);
  const bool blank = eleven == std::string(11, ' ');
  // A blank key shows as eleven blanks without the user number, and the button stays off.
  const std::string result = blank ? eleven : Key_text(cur);
  return {result, !blank && result != offered};
}

// Unlike Test_fn, this lets backspace (0x08) and "." through, and turns a blank into "A".
uint8_t Key_press_filter(uint8_t c) {
  if (c >= 0x61 && c <= 0x7A) c -= 0x20;
  if (c < 0x30 && c != 0x08 && c != '.') c = 'A';
  if (c > 0x39 && c < 0x41) c = 'A';
  if (c > 0x5A) c = 'A';
  return c;
}

uint8_t Typed_key(char32_t character, Code_page page) {
  const auto letter = page == Code_page::Koi7 ? Koi7_letter_byte(character) : std::nullopt;
  return letter ? *letter : Key_press_filter(Typed_byte(character, Code_page::Cp1251).value_or('?'));
}

}  // namespace kd
