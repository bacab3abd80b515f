// SPDX-License-Identifier: GPL-3.0-or-later
// Directory names from host paths, and host names from directory names.
// Historical names, kept as they are: Test_fn, Get_fn. Ours: the rest.
#pragma once

#include <optional>
#include <string>

#include "kd/code_pages.h"
#include "kd/kd_state.h"

namespace kd {

// Names between their bytes and the characters a person reads and types, the one way out
// and the one way in: code page 1251, or with Koi7 the bytes 0x60..0x7E as the Cyrillic
// capitals the Vector-06C shows (every other byte as in code page 1251). Koi7 takes a
// Cyrillic letter as its capital's byte (Ё as Е); nullopt for a character without a byte.
char32_t Shown_character(uint8_t byte, Code_page page);
std::optional<uint8_t> Typed_byte(char32_t character, Code_page page);

// The character that stands for c in a directory name: blank, digits and capitals stay,
// small letters become capitals, everything else becomes "A"; with Koi7, the bytes of
// Cyrillic capitals stay too.
uint8_t Test_fn(uint8_t c, Code_page page = Code_page::Cp1251);

// A UTF-8 host path as 8-bit characters, one per Unicode character: ASCII stays, every
// other character becomes one byte that Test_fn maps to "A". With Koi7, a Cyrillic letter
// becomes its KOI-7 byte, a small Latin letter its capital, and the ASCII signs that share
// bytes with Cyrillic letters (` { | } ~) "A"'s byte too.
std::string Path_to_8bit(const std::string& utf8_path, Code_page page = Code_page::Cp1251);

// The file key a host path gives (user 0): the 8.3 name Get_fn derives.
Slot Host_path_key(const std::string& utf8_path, Code_page page = Code_page::Cp1251);

// Derives the 8.3 name of a host path into Cur_entry (user, EX, S1, S2, RC all 0) and
// clears Cur_blocks. "/" and "\" both separate folders.
void Get_fn(KD_state& kd, const std::string& utf8_path, Code_page page = Code_page::Cp1251);

// A name is valid when at least one of its 8 name bytes is not a blank.
bool Name_is_valid(const Slot& slot);

// "A FILE    TXT": the user number in hex, a blank, the eleven name and extension bytes.
std::string Key_text(const Slot& slot);

// Bytes [first, first + count) of a slot with every blank removed.
std::string Without_blanks(const Slot& slot, int first, int count);

// The systems whose file names the name offered for a copy must be safe on.
enum class Host_names { Posix, Windows };
#ifdef _WIN32
inline constexpr Host_names This_host = Host_names::Windows;
#else
inline constexpr Host_names This_host = Host_names::Posix;
#endif

// The host file name offered when a file is copied out (code page 1251): name and
// extension without blanks, joined by "."; bytes that would change what a path does
// become "_", and "." or ".." or an empty name are made harmless. Windows' names also lose
// : * ? " < > | (":" would name a stream of another file), a last "." (Windows drops it),
// and never name a device (CON, NUL, COM1...: "_" goes before), whatever their extension.
std::string Default_host_name(const Slot& slot, Host_names host = This_host);

}  // namespace kd
