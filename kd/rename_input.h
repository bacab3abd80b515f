// SPDX-License-Identifier: GPL-3.0-or-later
// The text logic of the rename dialog, free of any window.
// Historical name, kept as it is: Make_fn. Ours: the rest.
#pragma once

#include <string>

#include "kd/kd_state.h"
#include "kd/names.h"

namespace kd {

// "FILE.TXT": name and extension without blanks, always joined by ".".
std::string Input_text(const Slot& slot);

struct Make_fn_result {
  std::string result_text;  // what the result field shows
  bool ok_enabled;          // whether the rename button may be pressed
};

// Builds the new key from the input text's bytes (Typed_byte's) into cur bytes 1..12; byte 0
// keeps the chosen user number. offered is the key text the dialog opened with.
Make_fn_result Make_fn(Slot& cur, const std::string& input, const std::string& offered);

// The character that typing c puts into the input box.
uint8_t Key_press_filter(uint8_t c);

// The byte that typing a character puts into the input box: Key_press_filter's of its code
// page 1251 byte ("?" for none); with Koi7 a Cyrillic letter is its capital's byte instead,
// as the machine shows it.
uint8_t Typed_key(char32_t character, Code_page page);

}  // namespace kd
