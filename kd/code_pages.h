// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages of text in images: 1251 (names and most text files) and KOI-7 N2 (the
// system's own 7-bit text), by table.
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <optional>

namespace kd {

enum class Code_page { Cp1251, Koi7 };

// The character of a byte in code page 1251, by the WHATWG mapping, where 0x98 (undefined
// in the code page) is U+0098 so that it survives a round trip.
char32_t Cp1251_character(uint8_t byte);

// The byte of a character in code page 1251, or nullopt when it has none.
std::optional<uint8_t> Cp1251_byte(char32_t character);

// The character of a byte in KOI-7 N2: 0x20..0x5F as in ASCII, 0x60..0x7E the Cyrillic
// capitals in the order of KOI-8; a byte with bit 7 set counts as its low 7 bits.
char32_t Koi7_character(uint8_t byte);

// The byte of a Cyrillic letter in KOI-7 N2, small letters as their capitals and Ё as Е;
// nullopt for any other character and for a letter KOI-7 lacks (Ъ).
std::optional<uint8_t> Koi7_letter_byte(char32_t character);

}  // namespace kd
