// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kdtool_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/names.h"
#include "kd/rename_input.h"

namespace kdtool {
namespace {

Failure Invalid_name(const std::string& argument, const std::string& why) {
  return Failure("invalid name: " + argument + " (" + why + ")");
}

// The first character (whole, in UTF-8) of text that ok refuses, or "".
std::string First_refused(const std::string& text, const std::function<bool(const std::string&)>& ok) {
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
    const std::string character = text.substr(i, n);
    if (!ok(character)) return character;
    i += n;
  }
  return "";
}

// A name argument split at its first colon: the user text (empty without one), the rest as
// typed (UTF-8) and as bytes in the code page of names.
struct Typed_name {
  std::string user, text, bytes;
};

Typed_name Split_argument(const std::string& argument, kd::Code_page page, bool capitals) {
  Typed_name typed;
  typed.text = argument;
  if (const size_t colon = argument.find(':'); colon != std::string::npos) {
    typed.user = argument.substr(0, colon);
    typed.text.erase(0, colon + 1);
    if (typed.user.empty()) throw Invalid_name(argument, "no user number before \":\"");
  }
  if (capitals) typed.text = Capitals(typed.text, page);
  const auto bytes = Typed_bytes(typed.text, page);
  if (!bytes) {
    const std::string c = First_refused(
        typed.text, [page](const std::string& c) { return Typed_bytes(c, page).has_value(); });
    // Under KOI-7 only a Cyrillic letter can lack a byte that code page 1251 has.
    const bool letter = page == kd::Code_page::Koi7 && Typed_bytes(c, kd::Code_page::Cp1251);
    throw Invalid_name(argument,
                       "\"" + c + "\" has no byte in " + (letter ? "KOI-7 N2" : "code page 1251"));
  }
  typed.bytes = *bytes;
  return typed;
}

// The user number of a name argument's user text, or a Failure that says why not.
uint8_t User_of(const std::string& argument, const std::string& user_text) {
  const auto user = User_number(user_text);
  if (!user) throw Invalid_name(argument, "user number " + user_text + " is not 0..15 or 0..F");
  return *user;
}

uint8_t User_or(const std::string& argument, const Typed_name& typed, uint8_t default_user) {
  return typed.user.empty() ? default_user : User_of(argument, typed.user);
}

// Refuses a character that a new name may not hold: digits, Latin capitals, dots and, with
// KOI-7, the Cyrillic letters (which Capitals and the encoding made capitals' bytes).
void Check_new_name(const std::string& argument, const std::string& text, kd::Code_page page) {
  const bool koi7 = page == kd::Code_page::Koi7;
  const std::string c = First_refused(text, [&](const std::string& c) {
    if (c.size() > 1) {  // not ASCII: with KOI-7, a Cyrillic letter's byte
      const auto byte = Typed_bytes(c, page);
      return koi7 && byte && (*byte)[0] >= 0x60 && (*byte)[0] <= 0x7E;
    }
    return std::isdigit(static_cast<unsigned char>(c[0])) || (c[0] >= 'A' && c[0] <= 'Z') ||
           c[0] == '.';
  });
  if (!c.empty())
    throw Invalid_name(argument, "\"" + c + "\" is not allowed; a new name takes A-Z, " +
                                     (koi7 ? "А-Я but Ъ, " : "") + "0-9 and \".\"");
}

// The key of the bytes of a name argument in user area user; a Failure for a name that
// would be cut or is blank.
kd::Slot Key_of(const std::string& argument, const std::string& bytes, uint8_t user) {
  // The rename dialog's split at the last "."; a longer name would be cut, so it is refused.
  const size_t dot = bytes.rfind('.');
  const size_t name_length = dot == std::string::npos ? bytes.size() : dot;
  if (name_length > 8) throw Failure("name longer than 8 characters: " + argument);
  if (dot != std::string::npos && bytes.size() - dot - 1 > 3)
    throw Failure("extension longer than 3 characters: " + argument);
  kd::Slot key{};
  key[kd::User_byte] = user;
  kd::Make_fn(key, bytes, "");
  key[kd::EX_byte] = 0;
  if (!kd::Name_is_valid(key)) throw Invalid_name(argument, "the name is blank");
  return key;
}

// Whether text matches a pattern where "*" stands for any run of bytes and "?" for one.
bool Glob(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A pattern argument read in capitals: its user (any for "*"), its name and extension.
struct Pattern {
  bool any_user;
  int user;
  std::string name, ext;
  // Whether the name and extension of key, without their trailing blanks, match.
  bool Fields_match(const kd::Slot& key) const {
    return Glob(name, Field_bytes(key, kd::Name_byte, 8)) &&
           Glob(ext, Field_bytes(key, kd::Ext_byte, 3));
  }
};

Pattern Read_pattern(const std::string& argument, kd::Code_page page) {
  const Typed_name typed = Split_argument(argument, page, true);
  const std::string& text = typed.bytes;
  const bool any_user = typed.user == "*";
  const size_t dot = text.rfind('.');
  return {any_user, any_user ? 0 : User_or(argument, typed, 0), text.substr(0, dot),
          dot == std::string::npos ? "" : text.substr(dot + 1)};
}

bool Is_pattern(const std::string& argument) {
  return argument.find_first_of("*?") != std::string::npos;
}

std::vector<int> Match_pattern(const kd::KD_state& kd, const std::string& argument,
                               kd::Code_page page) {
  const Pattern pattern = Read_pattern(argument, page);
  std::vector<int> slots;
  for (int l : Listed_files(kd)) {
    const kd::Slot& slot = kd.File_tab[l];
    if ((pattern.any_user || slot[kd::User_byte] == pattern.user) && pattern.Fields_match(slot))
      slots.push_back(l);
  }
  return slots;
}

// The keys a name argument reads as, in the order they are looked up: as typed, so that
// every name as ls shows it reaches its file, then in capitals.
std::array<kd::Slot, 2> Lookup_keys(const std::string& argument, kd::Code_page page) {
  return {Key_as_typed(argument, page), Parse_name(argument, false, page)};
}

std::optional<int> Listed_slot_number(const kd::KD_state& kd, const std::string& digits) {
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return std::nullopt;
  const int slot = std::stoi(digits);
  if (slot >= kd.layout->dir_entries || !kd::Slot_is_listed(kd, slot)) return std::nullopt;
  return slot;
}

}  // namespace

int Number_argument(const std::string& text, const std::string& what, int max, Base base) {
  const bool hex = base == Base::Hex;
  const size_t skip = hex && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) ? 2 : 0;
  int n = -1;
  const auto [end, error] = std::from_chars(text.data() + skip, text.data() + text.size(), n,
                                            static_cast<int>(base));
  if (error != std::errc() || end != text.data() + text.size() || n < 0 || n > max || text.size() == skip) {
    char range[48];
    std::snprintf(range, sizeof range, hex ? "from 0 to %X (hex)" : "from 0 to %d", max);
    throw Usage_error(what + " needs a number " + range + ": " + text);
  }
  return n;
}

std::optional<uint8_t> User_number(const std::string& text) {
  const bool decimal =
      !text.empty() && text.size() <= 2 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (decimal && std::stoi(text) <= 15) return static_cast<uint8_t>(std::stoi(text));
  if (text.size() == 1 && std::isxdigit(static_cast<unsigned char>(text[0])))
    return static_cast<uint8_t>(std::stoi(text, nullptr, 16));
  return std::nullopt;
}

std::vector<int> Listed_files(const kd::KD_state& kd) {
  std::vector<int> slots;
  for (int l = 0; l < kd.layout->dir_entries; ++l)
    if (kd::Slot_is_listed(kd, l) && kd::Listed_slot(kd, kd.File_tab[l]) == l) slots.push_back(l);
  return slots;
}

kd::Slot Parse_name(const std::string& argument, bool new_name, kd::Code_page page,
                    uint8_t default_user) {
  const Typed_name typed = Split_argument(argument, page, true);
  const uint8_t user = User_or(argument, typed, default_user);
  if (new_name) Check_new_name(argument, typed.text, page);
  return Key_of(argument, typed.bytes, user);
}

kd::Slot Key_as_typed(const std::string& argument, kd::Code_page page) {
  const Typed_name typed = Split_argument(argument, page, false);
  return Key_of(argument, typed.bytes, User_or(argument, typed, 0));
}

std::vector<int> Find_files(const kd::KD_state& kd, const std::string& argument,
                            kd::Code_page page) {
  std::vector<int> slots = Match_files(kd, argument, page);
  if (slots.empty())
    throw Failure("no such file: " + argument + Extension_hint(kd, argument, page));
  return slots;
}

std::string Extension_hint(const kd::KD_state& kd, const std::string& argument,
                           kd::Code_page page) {
  const std::string name = argument.substr(argument.find(':') + 1);  // all without a colon
  if (argument.starts_with('#') || name.find('*') == std::string::npos ||
      argument.find('.') != std::string::npos || Match_pattern(kd, argument + ".*", page).empty())
    return "";
  return " (* matches names without an extension; " + argument + ".* matches all)";
}

std::vector<int> Match_files(const kd::KD_state& kd, const std::string& argument,
                             kd::Code_page page) {
  std::vector<int> slots;
  if (!argument.empty() && argument[0] == '#') {
    if (const auto slot = Listed_slot_number(kd, argument.substr(1))) slots.push_back(*slot);
  } else if (Is_pattern(argument)) {
    slots = Match_pattern(kd, argument, page);
  } else {
    for (const kd::Slot& key : Lookup_keys(argument, page))
      if (const int slot = kd::Listed_slot(kd, key); slot >= 0) {
        slots.push_back(slot);
        break;
      }
  }
  return slots;
}

std::vector<size_t> Match_names(const std::vector<kd::Slot>& keys, const std::string& argument,
                                kd::Code_page page) {
  std::vector<size_t> found;
  if (Is_pattern(argument)) {
    const Pattern pattern = Read_pattern(argument, page);
    for (size_t i = 0; i < keys.size(); ++i)
      if (pattern.Fields_match(keys[i])) found.push_back(i);
    return found;
  }
  for (const kd::Slot& key : Lookup_keys(argument, page)) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (std::equal(key.begin() + kd::Name_byte, key.begin() + kd::EX_byte,
                     keys[i].begin() + kd::Name_byte))
        found.push_back(i);
    if (!found.empty()) break;
  }
  return found;
}

kd::Slot Stored_name(const std::string& host, uint8_t user, kd::Code_page page) {
  // The derivation skips a path's first character, which an absolute path makes a "/".
  const std::string absolute = kd::Path_text(std::filesystem::absolute(kd::Host_path(host)));
  kd::Slot key = kd::Host_path_key(absolute, page);
  if (!kd::Name_is_valid(key)) throw Invalid_name(host, "the name is blank");
  key[kd::User_byte] = user;
  return key;
}

void Check_distinct_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys,
                          kd::Code_page page) {
  std::map<kd::Slot, size_t> seen;
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto [at, added] = seen.emplace(keys[i], i);
    if (added) continue;
    const std::string& first = hosts[at->second];
    std::string message =
        first + " and " + hosts[i] + " would both be stored as " + Name_text(keys[i], page);
    // Cyrillic letters are all "A" in code page 1251: KOI-7 may keep them apart.
    constexpr auto koi7 = kd::Code_page::Koi7;
    const uint8_t user = keys[i][kd::User_byte];
    if (page != koi7) {
      const kd::Slot a = Stored_name(first, user, koi7), b = Stored_name(hosts[i], user, koi7);
      if (a != b)
        message +=
            " (with --koi7 they are " + Name_text(a, koi7) + " and " + Name_text(b, koi7) + ")";
    }
    throw Failure(message);
  }
}

std::string Host_name(const kd::KD_state& kd, int slot, kd::Code_page page) {
  return Shown_text(kd::Default_host_name(kd.File_tab[slot]), page);
}

void Check_distinct_host_names(const kd::KD_state& kd, const std::vector<int>& slots,
                               kd::Code_page page) {
  std::map<std::string, int> seen;  // by the names the host tells apart
  for (int slot : slots) {
    const auto [at, added] = seen.emplace(kd::Host_name_key(Host_name(kd, slot, page)), slot);
    if (!added)
      throw Failure("two files would be written as " + Host_name(kd, at->second, page) + ": " +
                    Name_text(kd.File_tab[at->second], page) + " and " +
                    Name_text(kd.File_tab[slot], page));
  }
}

}  // namespace kdtool
