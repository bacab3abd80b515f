// SPDX-License-Identifier: GPL-3.0-or-later
// Text of names between code page 1251 (the image) and UTF-8 (the shell), by table: the
// WHATWG mapping, where 0x98, undefined in the code page, is U+0098 so that it survives.
#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/kdtool.h"

namespace kdtool {
namespace {

constexpr std::array<uint16_t, 128> High_half = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

uint32_t Code_point(uint8_t byte) { return byte < 0x80 ? byte : High_half[byte - 0x80]; }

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
  if (length == 0 || i + length > text.size()) return std::nullopt;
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

std::string From_cp1251(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) Append_utf8(out, Code_point(static_cast<uint8_t>(c)));
  return out;
}

std::optional<std::string> To_cp1251(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = Next_code_point(utf8, i);
    if (!c) return std::nullopt;
    if (*c < 0x80) {
      out += static_cast<char>(*c);
      continue;
    }
    const auto at = std::find(High_half.begin(), High_half.end(), *c);
    if (at == High_half.end()) return std::nullopt;
    out += static_cast<char>(0x80 + (at - High_half.begin()));
  }
  return out;
}

std::string Printable(const std::string& bytes) {
  std::string shown = bytes;
  // 0x98 is a control character too (U+0098) once it reaches a terminal.
  const auto hidden = [](char c) {
    return Is_control(static_cast<uint8_t>(c)) || static_cast<uint8_t>(c) == 0x98;
  };
  std::replace_if(shown.begin(), shown.end(), hidden, '?');
  return From_cp1251(shown);
}

std::string Json_string(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (Is_control(byte) || byte == 0x98) {  // 0x98 is the C1 control U+0098
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(Code_point(byte)));
      out += escaped;
    } else {
      Append_utf8(out, Code_point(byte));
    }
  }
  return out + "\"";
}

std::string Field_bytes(const kd::Slot& slot, int first, int count) {
  std::string text(slot.begin() + first, slot.begin() + first + count);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Name_text(const kd::Slot& key) {
  char user[4];
  std::snprintf(user, sizeof user, "%X", key[kd::User_byte]);
  const std::string ext = Field_bytes(key, kd::Ext_byte, 3);
  std::string text = user;  // appended piece by piece: GCC 12 warns falsely on "." + text
  text += ':';
  text += Printable(Field_bytes(key, kd::Name_byte, 8));
  if (!ext.empty()) text += '.' + Printable(ext);
  return text;
}

}  // namespace kdtool
