// SPDX-License-Identifier: GPL-3.0-or-later
// Text of names between code page 1251 (the image) and UTF-8 (the shell), for lines of a
// terminal and JSON; counted things.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "kd/kd_state.h"

namespace kdtool {

// Code page 1251 to UTF-8 and back (nullopt when a character has no byte).
std::string From_cp1251(const std::string& bytes);
std::optional<std::string> To_cp1251(const std::string& utf8);
// For a line of a terminal: control bytes (0x00..0x1F, 0x7F, 0x98) show as "?".
std::string Printable(const std::string& bytes);
// A JSON string of the exact text, control characters escaped.
std::string Json_string(const std::string& bytes);
// A name or extension field of a slot without its trailing blanks, as bytes.
std::string Field_bytes(const kd::Slot& slot, int first, int count);
// "NAME.EXT" as bytes, blanks inside kept: the name as stored, without its user.
std::string Name_and_ext(const kd::Slot& key);
// "U:NAME.EXT", printable, for messages.
std::string Name_text(const kd::Slot& key);

// "1 sector", "3 sectors".
std::string Count_text(size_t n, const std::string& thing);

}  // namespace kdtool
