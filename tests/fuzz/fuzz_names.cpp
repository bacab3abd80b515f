// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a host path through Get_fn, as rename dialog input through Make_fn and the
// key filter, and as directory bytes through the default host name, the grid's cell text and
// kdtool's listing text and JSON.
#include <algorithm>
#include <memory>
#include <string>

#include "cli/kdtool.h"
#include "fuzz_input.h"
#include "kd/directory.h"
#include "kd/names.h"
#include "kd/rename_input.h"

namespace {

using namespace kd;
using fuzz::Require;

bool In_name_alphabet(uint8_t c) { return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto kd = std::make_unique<KD_state>();
  const std::string input(reinterpret_cast<const char*>(data), size);

  Get_fn(*kd, input);
  const Slot& cur = kd->Cur_entry();
  Require(cur[User_byte] == 0 && cur[EX_byte] == 0 && cur[RC_byte] == 0);
  for (int i = Name_byte; i < EX_byte; ++i) Require(In_name_alphabet(cur[i]));
  for (uint8_t b : kd->Cur_blocks) Require(b == 0);

  Slot key = cur;
  key[User_byte] = size > 0 ? data[0] % 16 : 0;
  const std::string offered = Key_text(key);
  const auto result = Make_fn(key, input, offered);
  Require(result.result_text.size() == 11 || result.result_text.size() == 13);
  Require(!result.ok_enabled || (Name_is_valid(key) || key[Ext_byte] != ' ' || key[Ext_byte + 1] != ' ' ||
                                 key[Ext_byte + 2] != ' '));
  Require(key[EX_byte] == 0);

  for (uint8_t c : input) {
    const uint8_t typed = Key_press_filter(c);
    Require(In_name_alphabet(typed) || typed == '.' || typed == '\b');
  }

  Slot image_bytes{};
  std::copy_n(data, std::min<size_t>(size, Slot_size), image_bytes.begin());
  const std::string host_name = Default_host_name(image_bytes);
  Require(!host_name.empty() && host_name != "." && host_name != "..");
  for (char c : host_name) Require(c != '/' && c != '\\' && static_cast<uint8_t>(c) >= 0x20);

  // A JSON string holds no raw control character; a listing line holds no line break.
  for (const std::string& field : {kdtool::Json_string(kdtool::Field_bytes(image_bytes, Name_byte, 8)),
                                   kdtool::Json_string(kdtool::Field_bytes(image_bytes, Ext_byte, 3))})
    for (char c : field) Require(static_cast<unsigned char>(c) >= 0x20);
  const int32_t size_k = size > Slot_size ? data[Slot_size] * 8 : 0;
  for (char c : kdtool::Printable(Cell_text(image_bytes, size_k))) Require(c != '\n' && c != '\r' && c != 0x1B);
  return 0;
}
