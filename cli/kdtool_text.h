// SPDX-License-Identifier: GPL-3.0-or-later
// Text of names between their bytes in the image and UTF-8 (the shell), as the core's
// Shown_character and Typed_byte read them in the code page of names (code page 1251, or
// KOI-7 with --koi7), for lines of a terminal and JSON; counted things.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kd/code_pages.h"
#include "kd/kd_state.h"

namespace kdtool {

// Bytes of a name to UTF-8 and back (nullopt when a character has no byte).
std::string Shown_text(const std::string& bytes, kd::Code_page page);
std::optional<std::string> Typed_bytes(const std::string& utf8, kd::Code_page page);
// The core's text (the viewer's lines, a listing) in UTF-8.
std::string Utf8(const std::u32string& text);
// UTF-8 text with a..z made capitals, and with Koi7 the small Cyrillic letters too.
std::string Capitals(const std::string& utf8, kd::Code_page page);
// For a line of a terminal: control bytes (0x00..0x1F, 0x7F, 0x98) show as "?".
std::string Printable(const std::string& bytes, kd::Code_page page = kd::Code_page::Cp1251);
// A JSON string of the exact text, control characters escaped.
std::string Json_string(const std::string& bytes, kd::Code_page page = kd::Code_page::Cp1251);
// A name or extension field of a slot without its trailing blanks, as bytes.
std::string Field_bytes(const kd::Slot& slot, int first, int count);
// "NAME.EXT" as bytes, blanks inside kept: the name as stored, without its user.
std::string Name_and_ext(const kd::Slot& key);
// "U:NAME.EXT", printable, for messages.
std::string Name_text(const kd::Slot& key, kd::Code_page page);

// "1 sector", "3 sectors".
std::string Count_text(size_t n, const std::string& thing);
// "1 byte", "62,144 bytes": in thousands, as the sizes of images are written.
std::string Bytes_text(int64_t n);

}  // namespace kdtool
