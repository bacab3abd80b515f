// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/file_view.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kd/code_pages.h"
#include "kd/cpm_text.h"

namespace kd {
namespace {

// Turns the records of a file into UTF-32 for display, either as lines of text or as a hex dump
// with a character column. Both views convert byte by byte through one helper, which puts a middle
// dot in place of control characters, and no state is kept between calls.
constexpr char32_t Middle_dot = U'\u00B7';

char32_t Shown(uint8_t byte, Code_page page) {
  if (byte < 0x20) return Middle_dot;
  const char32_t c = page == Code_page::Cp1251 ? Cp1251_character(byte) : Koi7_character(byte);
  return c < 0x20 ? Middle_dot : c;  // KOI-7's bit 7 can leave a control character
}

std::u32string Ascii(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

}  // namespace

std::u32string View_text(std::span<const uint8_t> records, Code_page page) {
  std::u32string text;
  for (size_t i = 0; i < records.size() && records[i] != 0x1A; ++i) {
    const uint8_t byte = records[i];
    if (byte == '\r' || byte == '\n') {
      text += U'\n';
      // A CR takes a following LF with it, so 0D 0A gives one line end but 0A 0D gives two; the
      // size test keeps the look-ahead inside the span.
      if (byte == '\r' && i + 1 < records.size() && records[i + 1] == '\n') ++i;
    } else {
      text += Shown(byte, page);
    }
  }
  return text;
}

bool Looks_like_text(std::span<const uint8_t> records) {
  const auto end = records.begin() + static_cast<std::ptrdiff_t>(Text_length(records));
  const auto control = std::count_if(records.begin(), end, [](uint8_t byte) {
    return byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t' && byte != '\f';
  });
  return control * 10 <= end - records.begin();
}

std::u32string View_bytes(std::span<const uint8_t> records, Code_page page) {
  std::u32string text;
  for (size_t line = 0; line < records.size(); line += 16) {
    const size_t end = std::min(records.size(), line + 16);
    char offset[32];
    std::snprintf(offset, sizeof offset, "%05zX ", line);
    text += Ascii(offset);
    for (size_t i = line; i < end; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02X", records[i]);
      text += Ascii(hex);
    }
    text += Ascii("  ");
    for (size_t i = line; i < end; ++i) text += Shown(records[i], page);
    text += U'\n';
  }
  return text;
}

}  // namespace kd
