// SPDX-License-Identifier: GPL-3.0-or-later
// A look inside a file of the image: its records as text or as bytes in a code page.
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kd/code_pages.h"


namespace kd {


// The records as text: CR LF, a lone LF or a lone CR end a line, the text ends at the first
// ^Z, other bytes below 0x20 show as "·". Control bytes are told by the byte as stored.
std::u32string View_text(std::span<const uint8_t> records, Code_page page);

// Whether the records read as text, what the viewer opens on: they do unless more than a
// tenth of the bytes before the first ^Z are control bytes other than CR, LF, TAB and FF (a
// program's code and data are full of them; a text has none but its line ends). Without a
// ^Z, the zero bytes that fill up the last record are no part of the text.
bool Looks_like_text(std::span<const uint8_t> records);

// Every byte, 16 a line: "00000  48 45 ... 00  HELLO···" (five hex digits of offset, the
// bytes in hex, then as characters, "·" for bytes below 0x20).
std::u32string View_bytes(std::span<const uint8_t> records, Code_page page);

}  // namespace kd
