// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "cli/kdtool_names.h"
#include "kd/directory.h"
#include "kd/names.h"
#include "kd/rename_input.h"

namespace kdtool {
namespace {

// "15", "F" or "f": a user number; nullopt for anything else.
std::optional<uint8_t> Parse_user(const std::string& user) {
  const bool decimal =
      !user.empty() && user.size() <= 2 &&
      std::all_of(user.begin(), user.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (decimal && std::stoi(user) <= 15) return static_cast<uint8_t>(std::stoi(user));
  if (user.size() == 1 && std::isxdigit(static_cast<unsigned char>(user[0])))
    return static_cast<uint8_t>(std::stoi(user, nullptr, 16));
  return std::nullopt;
}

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

// Splits "U:NAME.EXT" at its first colon into the user text (empty without one) and the rest,
// the rest made upper case and turned into code page 1251.
std::pair<std::string, std::string> Split_argument(const std::string& argument) {
  std::string user, text = argument;
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    user = text.substr(0, colon);
    text.erase(0, colon + 1);
    if (user.empty()) throw Invalid_name(argument, "no user number before \":\"");
  }
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  const auto encoded = To_cp1251(text);
  if (!encoded) {
    const std::string c = First_refused(text, [](const std::string& c) { return To_cp1251(c).has_value(); });
    throw Invalid_name(argument, "\"" + c + "\" has no byte in code page 1251");
  }
  return {user, *encoded};
}

// The user number of a name argument's user text, or a Failure that says why not.
uint8_t User_of(const std::string& argument, const std::string& user_text) {
  const auto user = Parse_user(user_text);
  if (!user) throw Invalid_name(argument, "user number " + user_text + " is not 0..15 or 0..F");
  return *user;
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

std::vector<int> Match_pattern(const kd::KD_state& kd, const std::string& argument) {
  const auto [user_text, text] = Split_argument(argument);
  const bool any_user = user_text == "*";
  int user = 0;
  if (!any_user && !user_text.empty()) user = User_of(argument, user_text);
  const size_t dot = text.rfind('.');
  const std::string name = text.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  std::vector<int> slots;
  for (int l : Listed_files(kd)) {
    const kd::Slot& slot = kd.File_tab[l];
    if ((any_user || slot[kd::User_byte] == user) &&
        Glob(name, Field_bytes(slot, kd::Name_byte, 8)) &&
        Glob(ext, Field_bytes(slot, kd::Ext_byte, 3)))
      slots.push_back(l);
  }
  return slots;
}

std::optional<int> Listed_slot_number(const kd::KD_state& kd, const std::string& digits) {
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return std::nullopt;
  const int slot = std::stoi(digits);
  if (slot >= kd.layout->dir_entries || !kd::Slot_is_listed(kd, slot)) return std::nullopt;
  return slot;
}

}  // namespace

std::vector<int> Listed_files(const kd::KD_state& kd) {
  std::vector<int> slots;
  for (int l = 0; l < kd.layout->dir_entries; ++l)
    if (kd::Slot_is_listed(kd, l) && kd::Listed_slot(kd, kd.File_tab[l]) == l) slots.push_back(l);
  return slots;
}

kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user) {
  const auto [user_text, encoded] = Split_argument(argument);
  kd::Slot key{};
  key[kd::User_byte] = user_text.empty() ? default_user : User_of(argument, user_text);
  if (new_name) {
    const std::string c = First_refused(encoded, [](const std::string& c) {
      return c.size() == 1 && (std::isdigit(static_cast<unsigned char>(c[0])) ||
                               (c[0] >= 'A' && c[0] <= 'Z') || c[0] == '.');
    });
    if (!c.empty())
      throw Invalid_name(argument, "\"" + From_cp1251(c) + "\" is not allowed; a new name takes A-Z, 0-9 and \".\"");
  }
  // The rename dialog's split at the last "."; a longer name would be cut, so it is refused.
  const size_t dot = encoded.rfind('.');
  const size_t name_length = dot == std::string::npos ? encoded.size() : dot;
  if (name_length > 8) throw Failure("name longer than 8 characters: " + argument);
  if (dot != std::string::npos && encoded.size() - dot - 1 > 3)
    throw Failure("extension longer than 3 characters: " + argument);
  kd::Make_fn(key, encoded, "");
  key[kd::EX_byte] = 0;
  if (!kd::Name_is_valid(key)) throw Invalid_name(argument, "the name is blank");
  return key;
}

std::vector<int> Find_files(const kd::KD_state& kd, const std::string& argument) {
  std::vector<int> slots = Match_files(kd, argument);
  if (slots.empty()) throw Failure("no such file: " + argument + Extension_hint(kd, argument));
  return slots;
}

std::string Extension_hint(const kd::KD_state& kd, const std::string& argument) {
  const std::string name = argument.substr(argument.find(':') + 1);  // all without a colon
  if (argument.starts_with('#') || name.find('*') == std::string::npos ||
      argument.find('.') != std::string::npos || Match_pattern(kd, argument + ".*").empty())
    return "";
  return " (* matches names without an extension; " + argument + ".* matches all)";
}

std::vector<int> Match_files(const kd::KD_state& kd, const std::string& argument) {
  std::vector<int> slots;
  if (!argument.empty() && argument[0] == '#') {
    if (const auto slot = Listed_slot_number(kd, argument.substr(1))) slots.push_back(*slot);
  } else if (argument.find_first_of("*?") != std::string::npos) {
    slots = Match_pattern(kd, argument);
  } else if (const int slot = kd::Listed_slot(kd, Parse_name(argument, false)); slot >= 0) {
    slots.push_back(slot);
  }
  return slots;
}

kd::Slot Stored_name(const std::string& host, uint8_t user) {
  // The derivation skips a path's first character, which an absolute path makes a "/".
  kd::Slot key = kd::Host_path_key(std::filesystem::absolute(host).string());
  if (!kd::Name_is_valid(key)) throw Invalid_name(host, "the name is blank");
  key[kd::User_byte] = user;
  return key;
}

void Check_distinct_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys) {
  std::map<kd::Slot, size_t> seen;
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto [at, added] = seen.emplace(keys[i], i);
    if (!added)
      throw Failure(hosts[at->second] + " and " + hosts[i] + " would both be stored as " +
                    Name_text(keys[i]));
  }
}

std::string Host_name(const kd::KD_state& kd, int slot) {
  return From_cp1251(kd::Default_host_name(kd.File_tab[slot]));
}

void Check_distinct_host_names(const kd::KD_state& kd, const std::vector<int>& slots) {
  std::map<std::string, int> seen;
  for (int slot : slots) {
    const auto [at, added] = seen.emplace(Host_name(kd, slot), slot);
    if (!added)
      throw Failure("two files would be written as " + at->first + ": " +
                    Name_text(kd.File_tab[at->second]) + " and " + Name_text(kd.File_tab[slot]));
  }
}

}  // namespace kdtool
