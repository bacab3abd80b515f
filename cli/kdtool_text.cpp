// SPDX-License-Identifier: GPL-3.0-or-later
// Text of names between their bytes and UTF-8 (the shell).
#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/kdtool_text.h"
#include "kd/names.h"

namespace kdtool {
namespace {

// Writes three bytes at most, so c must be below 0x10000. U+0416 becomes D0 96: 0xC0 | 0x10, then
// 0x80 | 0x16.
void Append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next code point of UTF-8 text at i, advancing i; nullopt for a malformed sequence.
std::optional<uint32_t> Next_code_point(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  const int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
  // Tested before the loop reads ahead, so a sequence cut off by the end of the text is refused. A
  // stray continuation byte has length 0.
  if (length == 0 || i + length > text.size()) return std::nullopt;
  // The mask strips the length bits from the lead byte: D0 96 starts as 0x10, then 0x10 << 6 |
  // 0x16 gives 0x416.
  uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return c;
}

bool Is_control(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string Shown_text(const std::string& bytes, kd::Code_page page) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) Append_utf8(out, kd::Shown_character(static_cast<uint8_t>(c), page));
  return out;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) Append_utf8(out, c);
  return out;
}

std::optional<std::string> Typed_bytes(const std::string& utf8, kd::Code_page page) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = Next_code_point(utf8, i);
    const auto byte = c ? kd::Typed_byte(*c, page) : std::nullopt;
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string Capitals(const std::string& utf8, kd::Code_page page) {
  const bool koi7 = page == kd::Code_page::Koi7;
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const auto c = Next_code_point(utf8, i);
    if (!c) {
      out += utf8[i++];  // a malformed sequence stays, for the encoding to refuse
    } else if (*c >= 'a' && *c <= 'z') {
      out += static_cast<char>(*c - 0x20);
    } else if (koi7 && *c >= 0x0430 && *c <= 0x044F) {  // а..я
      Append_utf8(out, *c - 0x20);
    } else if (koi7 && *c == 0x0451) {  // ё
      Append_utf8(out, 0x0401);
    } else {
      out.append(utf8, at, i - at);
    }
  }
  return out;
}

std::string Printable(const std::string& bytes, kd::Code_page page) {
  std::string shown = bytes;
  // 0x98 is a control character too (U+0098) once it reaches a terminal.
  const auto hidden = [](char c) {
    return Is_control(static_cast<uint8_t>(c)) || static_cast<uint8_t>(c) == 0x98;
  };
  std::replace_if(shown.begin(), shown.end(), hidden, '?');
  return Shown_text(shown, page);
}

std::string Json_string(const std::string& bytes, kd::Code_page page) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (Is_control(byte) || byte == 0x98) {  // 0x98 is the C1 control U+0098
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x",
                    static_cast<unsigned>(kd::Shown_character(byte, page)));
      out += escaped;
    } else {
      Append_utf8(out, kd::Shown_character(byte, page));
    }
  }
  return out + "\"";
}

std::string Field_bytes(const kd::Slot& slot, int first, int count) {
  std::string text(slot.begin() + first, slot.begin() + first + count);
  // In an all-space field find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased. Leading and inner spaces stay.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Name_and_ext(const kd::Slot& key) {
  const std::string ext = Field_bytes(key, kd::Ext_byte, 3);
  return Field_bytes(key, kd::Name_byte, 8) + (ext.empty() ? "" : "." + ext);
}

std::string Name_text(const kd::Slot& key, kd::Code_page page) {
  char user[4];
  std::snprintf(user, sizeof user, "%X", key[kd::User_byte]);
  std::string text = user;  // appended piece by piece: GCC 12 warns falsely on ":" + text
  text += ':';
  text += Printable(Name_and_ext(key), page);
  return text;
}

std::string Count_text(size_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string Bytes_text(int64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits + (n == 1 ? " byte" : " bytes");
}

}  // namespace kdtool
