// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/file_view.h"

#include <algorithm>
#include <cstdio>

#include "kd/code_pages.h"
#include "kd/copy_out.h"

namespace kd {
namespace {

constexpr char32_t Middle_dot = U'\u00B7';

char32_t Shown(uint8_t byte, Code_page page) {
  if (byte < 0x20) return Middle_dot;
  const char32_t c = page == Code_page::Cp1251 ? Cp1251_character(byte) : Koi7_character(byte);
  return c < 0x20 ? Middle_dot : c;  // KOI-7's bit 7 can leave a control character
}

std::u32string Ascii(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

}  // namespace

std::vector<uint8_t> File_bytes_of(KD_state& kd, int slot) {
  std::vector<uint8_t> bytes;
  const int32_t total = Count_records(kd, slot);
  Copy_records(kd, slot, total,
               [&](const uint8_t* record) { bytes.insert(bytes.end(), record, record + Record_size); },
               [](int64_t) {});
  return bytes;
}

std::vector<int> File_blocks(const KD_state& kd, int slot) {
  std::vector<std::pair<int, int>> extents;  // extent number, directory entry
  for (int e = 0; e < Dir_entries; ++e) {
    const uint8_t* entry = &kd.KD_image[Entry_offset(e)];
    if (std::equal(entry, entry + File_key_size, kd.File_tab[slot].begin()))
      extents.emplace_back(entry[EX_byte], e);
  }
  std::sort(extents.begin(), extents.end());
  std::vector<int> blocks;
  for (const auto& [ex, e] : extents)
    for (int b = 0; b < Blocks_per_extent; ++b)
      if (const uint8_t block = kd.KD_image[Entry_offset(e) + Blocks_byte + b]; block != 0)
        blocks.push_back(block);
  return blocks;
}

std::u32string View_text(std::span<const uint8_t> records, Code_page page) {
  std::u32string text;
  for (size_t i = 0; i < records.size() && records[i] != 0x1A; ++i) {
    const uint8_t byte = records[i];
    if (byte == '\r' || byte == '\n') {
      text += U'\n';
      if (byte == '\r' && i + 1 < records.size() && records[i + 1] == '\n') ++i;
    } else {
      text += Shown(byte, page);
    }
  }
  return text;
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
