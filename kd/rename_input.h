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

// Builds the new key from the input text (code page 1251) into cur bytes 1..12; byte 0
// keeps the chosen user number. offered is the key text the dialog opened with.
Make_fn_result Make_fn(Slot& cur, const std::string& input, const std::string& offered);

// The character that typing c puts into the input box.
uint8_t Key_press_filter(uint8_t c);

}  // namespace kd
