// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli/kdtool.h"
#include "kd/add_file.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/cpm_text.h"
#include "kd/directory.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "kd/rename_delete.h"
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

// Splits "U:NAME.EXT" at its first colon into the user text (empty without one) and the rest,
// the rest made upper case and turned into code page 1251.
std::pair<std::string, std::string> Split_argument(const std::string& argument) {
  std::string user, text = argument;
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    user = text.substr(0, colon);
    text.erase(0, colon + 1);
    if (user.empty()) throw Failure("invalid name: " + argument);
  }
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  const auto encoded = To_cp1251(text);
  if (!encoded) throw Failure("invalid name: " + argument);
  return {user, *encoded};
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
  if (!any_user && !user_text.empty()) {
    const auto parsed = Parse_user(user_text);
    if (!parsed) throw Failure("invalid name: " + argument);
    user = *parsed;
  }
  const size_t dot = text.rfind('.');
  const std::string name = text.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  std::vector<int> slots;
  for (int l = 0; l < kd::Dir_entries; ++l) {
    const kd::Slot& slot = kd.File_tab[l];
    // One file however many times its first extent is listed: its first listed slot.
    if (kd::Slot_is_listed(kd, l) && kd::Listed_slot(kd, slot) == l &&
        (any_user || slot[kd::User_byte] == user) &&
        Glob(name, Field_bytes(slot, kd::Name_byte, 8)) &&
        Glob(ext, Field_bytes(slot, kd::Ext_byte, 3)))
      slots.push_back(l);
  }
  return slots;
}

std::optional<int> Listed_slot_number(const kd::KD_state& kd, const std::string& digits) {
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return std::nullopt;
  const int slot = std::stoi(digits);
  if (slot >= kd::Dir_entries || !kd::Slot_is_listed(kd, slot)) return std::nullopt;
  return slot;
}

const char* Failure_text(kd::Add_outcome outcome) {
  switch (outcome) {
    case kd::Add_outcome::No_space:
      return "no free space";
    case kd::Add_outcome::No_dir_space:
      return "no free directory entries";
    default:
      return "write failed";
  }
}

std::vector<uint8_t> Read_all(std::FILE* in) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  if (std::ferror(in)) throw kd::Host_error(kd::Host_op::Read, "standard input", errno);
  return bytes;
}

}  // namespace

Failure Host_file_exists(const std::string& path) {
  return Failure("host file exists: " + path + " (--force replaces it)");
}

bool Args::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

kd::Image_lock Lock_image(const std::string& path, kd::Lock_mode mode, const Args& args) {
  return kd::Image_lock(path, mode, [&] {
    std::fprintf(args.err, "kdtool: waiting for %s: another program is using it\n", path.c_str());
  });
}

std::unique_ptr<kd::KD_state> Load_image(const std::string& path) {
  auto kd = std::make_unique<kd::KD_state>();
  kd::Clear_KD(*kd);
  kd::Load_image_file(path, kd->KD_image);
  kd::Read_dir_kd(*kd);
  return kd;
}

std::string Checksum_damage(const kd::KD_state& kd, const std::string& path) {
  const std::vector<int> wrong = kd::Wrong_sectors(kd);
  if (wrong.empty()) return "";
  std::vector<bool> damaged_block(kd::Sector_count / kd::Records_per_block, false);
  for (int s : wrong) damaged_block[s / kd::Records_per_block] = true;
  std::string files;
  for (int l = 0; l < kd::Dir_entries; ++l) {
    if (!kd::Slot_is_listed(kd, l) || kd::Listed_slot(kd, kd.File_tab[l]) != l) continue;
    bool hit = false;  // a block of any extent of the file holds a wrong sector
    for (int e = 0; e < kd::Dir_entries && !hit; ++e) {
      const uint8_t* entry = &kd.KD_image[kd::Entry_offset(e)];
      if (!std::equal(entry, entry + kd::File_key_size, kd.File_tab[l].begin())) continue;
      for (int b = 0; b < kd::Blocks_per_extent; ++b)
        hit = hit || (entry[kd::Blocks_byte + b] < damaged_block.size() &&
                      damaged_block[entry[kd::Blocks_byte + b]]);
    }
    if (hit) files += (files.empty() ? " (files " : ", ") + Name_text(kd.File_tab[l]);
  }
  if (!files.empty()) files += ")";
  return path + ": " + std::to_string(wrong.size()) + " sectors had wrong checksums" + files +
         "; the table is rewritten";
}

void Save_image(kd::KD_state& kd, const std::string& path, const std::string& damage,
                const Args& args) {
  if (!damage.empty()) std::fprintf(args.err, "kdtool: %s\n", damage.c_str());
  kd::KS_kd(kd);
  kd::Save_image_file(path, kd.KD_image);
}

kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user) {
  const auto invalid = [&] { return Failure("invalid name: " + argument); };
  const auto [user_text, encoded] = Split_argument(argument);
  kd::Slot key{};
  key[kd::User_byte] = default_user;
  if (!user_text.empty()) {
    const auto user = Parse_user(user_text);
    if (!user) throw invalid();
    key[kd::User_byte] = *user;
  }
  if (new_name && !std::all_of(encoded.begin(), encoded.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '.';
      }))
    throw invalid();
  kd::Make_fn(key, encoded, "");  // the rename dialog's split: last ".", cut to 8.3
  key[kd::EX_byte] = 0;
  if (!kd::Name_is_valid(key)) throw invalid();
  return key;
}

std::vector<int> Find_files(const kd::KD_state& kd, const std::string& argument) {
  std::vector<int> slots;
  if (!argument.empty() && argument[0] == '#') {
    if (const auto slot = Listed_slot_number(kd, argument.substr(1))) slots.push_back(*slot);
  } else if (argument.find_first_of("*?") != std::string::npos) {
    slots = Match_pattern(kd, argument);
  } else if (const int slot = kd::Listed_slot(kd, Parse_name(argument, false)); slot >= 0) {
    slots.push_back(slot);
  }
  if (slots.empty()) throw Failure("no such file: " + argument);
  return slots;
}

void Add_host(kd::KD_state& kd, const std::string& host, std::optional<kd::Slot> key, uint8_t user,
              const Args& args) {
  const bool from_input = host == "-";
  struct stat st;
  if (!from_input && stat(host.c_str(), &st) != 0)
    throw kd::Host_error(kd::Host_op::Open, host, errno);
  if (!from_input && !S_ISREG(st.st_mode)) throw Failure("not a regular file: " + host);
  if (key) {
    kd.Cur_entry() = *key;
  } else {
    kd::Get_fn(kd, std::filesystem::absolute(host).string());
    if (!kd::Name_is_valid(kd.Cur_entry())) throw Failure("invalid name: " + host);
    kd.Cur_entry()[kd::User_byte] = user;
  }
  kd.Cur_blocks.fill(0);
  if (kd::Poisk_fn(kd, kd::Cur_slot) != 0) {
    if (!args.Has("--replace")) throw Failure("file exists: " + Name_text(kd.Cur_entry()));
    kd::Del_file_kd(kd, kd::Cur_slot);
    kd::Read_dir_kd(kd);
  }
  const kd::Slot name = kd.Cur_entry();
  const auto none = [](int64_t) {};
  kd::Add_outcome outcome;
  if (from_input || args.Has("--text")) {
    std::vector<uint8_t> bytes = from_input ? Read_all(args.in) : kd::Read_host_file(host);
    if (args.Has("--text")) bytes = kd::To_cpm_text(bytes);
    outcome = kd::Add_file_bytes(kd, name, bytes, none);
  } else {
    outcome = kd::Add_host_file(kd, name, host, none, none);
  }
  if (outcome != kd::Add_outcome::Ok) throw Failure(Failure_text(outcome));
}

bool Copy_file(kd::KD_state& kd, int slot, bool text, const Byte_sink& write) {
  const int32_t total = kd::Count_records(kd, slot);
  std::vector<uint8_t> records;  // a text is converted whole
  if (text) records.reserve(static_cast<size_t>(total) * kd::Record_size);
  const auto sink = [&](const uint8_t* record) {
    if (text) {
      records.insert(records.end(), record, record + kd::Record_size);
    } else {
      write(record, kd::Record_size);
    }
  };
  const bool complete = kd::Copy_records(kd, slot, total, sink, [](int64_t) {}) == 0;
  if (text) {
    const std::vector<uint8_t> host = kd::From_cpm_text(records);
    write(host.data(), host.size());
  }
  return complete;
}

bool Copy_to_host(kd::KD_state& kd, int slot, const std::string& path, kd::Links links,
                  const Args& args) {
  if (path == "-")
    return Copy_file(kd, slot, args.Has("--text"), [&](const uint8_t* bytes, size_t n) {
      if (n > 0) std::fwrite(bytes, 1, n, args.out);  // an empty text has no bytes at all
    });
  kd::Host_writer writer(path, links);
  const bool complete = Copy_file(kd, slot, args.Has("--text"),
                                  [&](const uint8_t* bytes, size_t n) { writer.Write(bytes, n); });
  writer.Commit();
  return complete;
}

void Make_folder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw kd::Host_error(kd::Host_op::Create, path, error.message());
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
