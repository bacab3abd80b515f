// SPDX-License-Identifier: GPL-3.0-or-later
// Directory names from host paths, and host names from directory names.
// Historical names, kept as they are: Test_fn, Get_fn. Ours: the rest.
#pragma once

#include <string>

#include "kd/kd_state.h"

namespace kd {

// The character that stands for c in a directory name: blank, digits and capitals stay,
// small letters become capitals, everything else becomes "A".
uint8_t Test_fn(uint8_t c);

// A UTF-8 host path as 8-bit characters, one per Unicode character: ASCII stays, every
// other character becomes one byte that Test_fn maps to "A".
std::string Path_to_8bit(const std::string& utf8_path);

// The file key a host path gives (user 0): the 8.3 name Get_fn derives.
Slot Host_path_key(const std::string& utf8_path);

// Derives the 8.3 name of a host path into Cur_entry (user, EX, S1, S2, RC all 0) and
// clears Cur_blocks. "/" and "\" both separate folders.
void Get_fn(KD_state& kd, const std::string& utf8_path);

// A name is valid when at least one of its 8 name bytes is not a blank.
bool Name_is_valid(const Slot& slot);

// "A FILE    TXT": the user number in hex, a blank, the eleven name and extension bytes.
std::string Key_text(const Slot& slot);

// Bytes [first, first + count) of a slot with every blank removed.
std::string Without_blanks(const Slot& slot, int first, int count);

// The host file name offered when a file is copied out (code page 1251): name and
// extension without blanks, joined by "."; bytes that would change what a path does
// become "_", and "." or ".." or an empty name are made harmless.
std::string Default_host_name(const Slot& slot);

}  // namespace kd
