// SPDX-License-Identifier: GPL-3.0-or-later
// A look inside a file of the image: its records as text or as bytes in a code page.
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <span>
#include <string>


namespace kd {

enum class Code_page { Cp1251, Koi7 };

// The records as text: CR LF, a lone LF or a lone CR end a line, the text ends at the first
// ^Z, other bytes below 0x20 show as "·". Control bytes are told by the byte as stored.
std::u32string View_text(std::span<const uint8_t> records, Code_page page);

// Every byte, 16 a line: "00000  48 45 ... 00  HELLO···" (five hex digits of offset, the
// bytes in hex, then as characters, "·" for bytes below 0x20).
std::u32string View_bytes(std::span<const uint8_t> records, Code_page page);

}  // namespace kd
