// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/names.h"

#include <algorithm>
#include <cctype>

namespace kd {

std::string Key_text(const Slot& slot) {
  constexpr char Hex[] = "0123456789ABCDEF";
  const uint8_t user = slot[User_byte];
  std::string text;  // the scan makes one per listed file: no formatting calls
  // A user number below 16 gets one digit, without a leading zero: 5 gives "5", 0x1F gives "1F".
  if (user >= 16) text += Hex[user >> 4];
  text += Hex[user & 15];
  text += ' ';
  text.append(slot.begin() + Name_byte, slot.begin() + EX_byte);
  return text;
}

namespace {

constexpr uint8_t Non_ascii = 0xFF;

// 1-based position of the last c at positions 2..L, or 0.
size_t Last_from_second(const std::string& p, const std::string& chars) {
  // pos counts from 1, so the character meant is p[pos - 1]. A match at position 1 is not
  // reported, and an empty p gives 0 at once.
  for (size_t pos = p.size(); pos >= 2; --pos)
    if (chars.find(p[pos - 1]) != std::string::npos) return pos;
  return 0;
}

// The byte that stands for an ASCII character of a host path under KOI-7.
uint8_t Koi7_ascii(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
  return c >= 0x60 ? Non_ascii : c;
}

}  // namespace

std::string Without_blanks(const Slot& slot, int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i)
    if (slot[i] != ' ') text += static_cast<char>(slot[i]);
  return text;
}

char32_t Shown_character(uint8_t byte, Code_page page) {
  return page == Code_page::Koi7 && byte >= 0x60 && byte <= 0x7E ? Koi7_character(byte)
                                                                  : Cp1251_character(byte);
}

std::optional<uint8_t> Typed_byte(char32_t character, Code_page page) {
  if (page == Code_page::Koi7 && character >= 0x0400 && character <= 0x04FF)
    return Koi7_letter_byte(character);
  return Cp1251_byte(character);
}

uint8_t Test_fn(uint8_t c, Code_page page) {
  if (page == Code_page::Koi7 && c >= 0x60 && c <= 0x7E) return c;
  if (c >= 0x61 && c <= 0x7A) c -= 0x20;
  if (c < 0x30 && c != 0x20) c = 'A';
  if (c >= 0x3A && c <= 0x40) c = 'A';
  if (c > 0x5A) c = 'A';
  return c;
}

std::string Path_to_8bit(const std::string& utf8_path, Code_page page) {
  const bool koi7 = page == Code_page::Koi7;
  std::string out;
  for (size_t i = 0; i < utf8_path.size();) {
    const auto c = static_cast<uint8_t>(utf8_path[i++]);
    if (c < 0x80) {
      out += static_cast<char>(koi7 ? Koi7_ascii(c) : c);
      continue;
    }
    // A lead byte takes its continuation bytes with it; anything else stands alone.
    const size_t tail = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t character = tail == 0 ? 0 : c & (0x3F >> tail);
    for (size_t k = 0; k < tail && i < utf8_path.size() && (utf8_path[i] & 0xC0) == 0x80; ++k)
      character = character << 6 | (static_cast<uint8_t>(utf8_path[i++]) & 0x3F);
    const auto letter = koi7 ? Koi7_letter_byte(character) : std::nullopt;
    out += static_cast<char>(letter ? *letter : Non_ascii);
  }
  return out;
}

Slot Host_path_key(const std::string& utf8_path, Code_page page) {
  Slot key{};
  std::fill(key.begin() + Name_byte, key.begin() + EX_byte, ' ');
  const std::string p = Path_to_8bit(utf8_path, page);
  const size_t L = p.size();
  const size_t separator = Last_from_second(p, "/\\");
  const size_t S = separator ? separator + 1 : 2;
  const size_t D = Last_from_second(p, ".");
  // Positions are 1-based as in the path; copy at most `limit` characters of [from, to].
  auto copy = [&](size_t from, size_t to, int byte, size_t limit) {
    for (size_t pos = from, n = 0; pos <= to && pos <= L && n < limit; ++pos, ++n)
      key[byte + n] = static_cast<uint8_t>(p[pos - 1]);
  };
  if (D != 0 && D > S) {
    copy(S, D - 1, Name_byte, 8);
    copy(D + 1, L, Ext_byte, 3);
  } else {
    copy(S, L, Name_byte, 8);
  }
  for (int i = Name_byte; i < EX_byte; ++i) key[i] = Test_fn(key[i], page);
  return key;
}

void Get_fn(KD_state& kd, const std::string& utf8_path, Code_page page) {
  kd.Cur_entry() = Host_path_key(utf8_path, page);
  kd.Cur_blocks.fill(0);
}

bool Name_is_valid(const Slot& slot) {
  return std::any_of(slot.begin() + Name_byte, slot.begin() + Ext_byte,
                     [](uint8_t b) { return b != ' '; });
}

namespace {

// Whether a Windows name (its part before the first ".") names a device.
bool Is_device_name(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         std::isdigit(static_cast<unsigned char>(base[3]));
}

}  // namespace

std::string Default_host_name(const Slot& slot, Host_names host) {
  std::string name = Without_blanks(slot, Name_byte, 8);
  const std::string ext = Without_blanks(slot, Ext_byte, 3);
  if (!ext.empty()) name += "." + ext;
  const std::string refused = host == Host_names::Windows ? "/\\:*?\"<>|" : "/\\";
  for (char& c : name)
    if (refused.find(c) != std::string::npos || static_cast<uint8_t>(c) < 0x20) c = '_';
  if (name == "." || name == "..") name = "_" + name;
  if (name.empty()) return "_";
  if (host == Host_names::Windows) {
    if (name.back() == '.') name.back() = '_';
    if (Is_device_name(name)) name = "_" + name;
  }
  return name;
}

}  // namespace kd
