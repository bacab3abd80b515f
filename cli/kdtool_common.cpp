// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "cli/kdtool.h"
#include "kd/add_file.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/cpm_text.h"
#include "kd/directory.h"
#include "kd/disk_map.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "kd/rename_delete.h"
#include "kd/rename_input.h"

namespace kdtool {
namespace {

// "15", "F" or "f": a user number; nullopt for anything else.
std::optional<uint8_t> Parse_user(const std::string& user) {
  // At most two digits, which also keeps std::stoi within range.
  const bool decimal =
      !user.empty() && user.size() <= 2 &&
      std::all_of(user.begin(), user.end(), [](char c) { return c >= '0' && c <= '9'; });
  // "05" passes as 5, while "16" fails here and, being two characters long, below as well.
  if (decimal && std::stoi(user) <= 15) return static_cast<uint8_t>(std::stoi(user));
  // Only a letter gets this far, as a single digit has already returned: "f" gives 15, "1F"
  // nothing.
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
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the bytes C3 A9 are taken together
    // with n = 2. Starting at 1 makes the loop advance even on a stray continuation byte.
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
  // "1:A.TXT" gives user text "1" and name "A.TXT"; a later colon stays in the name. A colon with
  // nothing before it is refused and not read as the default user area.
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    user = text.substr(0, colon);
    text.erase(0, colon + 1);
    if (user.empty()) throw Invalid_name(argument, "no user number before \":\"");
  }
  // Only a..z change. The bytes of other UTF-8 characters lie outside that range, so Cyrillic
  // letters keep their case.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  const auto encoded = To_cp1251(text);
  if (!encoded) {
    // The character is searched for only after the whole text failed to convert, to name it in the
    // message.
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
  // Goes back only to the last "*" seen: star is its place, resume the place in text where its run
  // currently ends. For "A*B" on "AXBYB" the first B matches too early; the next byte Y fails, the
  // run grows to "XBY", and the last B then ends both strings.
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for an empty run.
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      // A mismatch after a star: the star takes one more byte, and the rest of the pattern is
      // tried again from there.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up; once trailing stars are skipped as empty runs, pattern left over means no
  // match.
  return p == pattern.size();
}

std::vector<int> Match_pattern(const kd::KD_state& kd, const std::string& argument) {
  const auto [user_text, text] = Split_argument(argument);
  const bool any_user = user_text == "*";
  // A pattern without "U:" looks in user area 0 only, as a plain name does; "*:" takes all areas.
  int user = 0;
  if (!any_user && !user_text.empty()) user = User_of(argument, user_text);
  // Split at the last dot, like Parse_name: without a dot the extension pattern is empty and
  // matches only files that have none. So "*" leaves out A.TXT, and "*.*" takes files with and
  // without an extension.
  const size_t dot = text.rfind('.');
  const std::string name = text.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  std::vector<int> slots;
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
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
  // Three digits are enough for a slot number and keep std::stoi within range.
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return std::nullopt;
  const int slot = std::stoi(digits);
  // The range test must come first, as the number is the user's and may lie past the end of the
  // directory.
  if (slot >= kd.layout->dir_entries || !kd::Slot_is_listed(kd, slot)) return std::nullopt;
  return slot;
}

std::vector<uint8_t> Read_all(std::FILE* in) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // fread gives 0 both at the end and on an error; without this test a failed read would pass for
  // a shorter input.
  if (std::ferror(in)) throw kd::Host_error(kd::Host_op::Read, "standard input", errno);
  return bytes;
}

}  // namespace

std::string Add_failure_text(kd::Add_outcome outcome, const kd::KD_state& kd) {
  switch (outcome) {
    case kd::Add_outcome::No_space:
      return "no free space";
    case kd::Add_outcome::No_dir_space:
      return "no free directory entries";
    default:
      break;
  }
  // An entry whose user byte is neither a user number nor the free mark counts as free
  // room in the directory's figures, but no file may be written into it.
  int free_entries = 0, damaged = 0;
  for (int e = 0; e < kd.layout->dir_entries; ++e) {
    const uint8_t* entry = kd.Entry(e);
    free_entries += entry[kd::User_byte] == kd::Free_mark;
    damaged += !kd::Entry_in_use(entry) && entry[kd::User_byte] != kd::Free_mark;
  }
  if (free_entries == 0)
    return "no free directory entry: " + std::to_string(damaged) +
           (damaged == 1 ? " entry holds" : " entries hold") + " a damaged user byte";
  // Blocks that entries claim beyond their records, or extents of a file without its first,
  // count as free space, but are taken.
  const auto map = std::make_unique<kd::Disk_map>();
  kd::Map_blocks(kd, *map);
  if (kd::Free_space_of(*map).blocks == 0)
    return "no free block: the directory's entries claim every block";
  return "write failed";
}

Failure Host_file_exists(const std::string& path) {
  return Failure("host file exists: " + path + " (--force replaces it)");
}

bool Args::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

kd::Image_lock Lock_image(const std::string& path, kd::Lock_mode mode, const Args& args,
                          kd::Absent absent) {
  kd::Image_lock lock(path, mode, [&] {
    std::fprintf(args.err, "kdtool: waiting for %s: another program is using it\n", path.c_str());
  }, absent);
  // Under the lock: a writer that holds it may have a backup beside the image for a moment.
  if (!args.note_backups) return lock;
  const std::vector<std::string> backups = kd::Backups_of(path);
  if (mode == kd::Lock_mode::Exclusive && !backups.empty())
    throw Failure(path + ": a write was interrupted; its old content is in " + backups[0] +
                  "; nothing is changed while it is there: kdtool restore " + path +
                  " puts it back, kdtool restore " + path + " --discard keeps the image as it is");
  if (args.noted_backups.insert(path).second)
    for (const std::string& note : Backup_notes(path)) std::fprintf(args.err, "kdtool: %s\n", note.c_str());
  return lock;
}

void Warn(const Args& args, const std::string& warning) {
  if (!warning.empty()) std::fprintf(args.err, "kdtool: warning: %s\n", warning.c_str());
}

std::vector<std::string> Backup_notes(const std::string& path) {
  std::vector<std::string> notes;
  for (const std::string& backup : kd::Backups_of(path))
    notes.push_back(path + ": a write was interrupted; its old content is in " + backup +
                    " (kdtool restore " + path + " puts it back)");
  return notes;
}

void Create_image_file(const std::string& path, std::span<const uint8_t> bytes, const Args& args) {
  const bool force = args.Has("--force");
  for (;;) {
    const auto lock = Lock_image(path, kd::Lock_mode::Exclusive, args, kd::Absent::Allow);
    struct stat st;
    const bool there = lstat(path.c_str(), &st) == 0;
    if (there && !force) throw Host_file_exists(path);
    try {
      Warn(args, kd::Save_image_file(path, bytes, {}, there ? kd::Target::Any : kd::Target::New));
      return;
    } catch (const kd::Host_error& e) {
      if (e.op != kd::Host_op::Exists) throw;
      if (!force) throw Host_file_exists(path);
    }
    // Another program made the file meanwhile: replaced under its lock, never under its feet.
  }
}

kd::File_bytes Load_file(const std::string& path) {
  kd::File_bytes file;
  // Floppies are let in here; a command that needs quasi-disks calls Require_quasi_disks on the
  // result.
  kd::Load_image_file(path, file, {}, {}, kd::Image_kinds::Floppies_too);
  return file;
}

std::unique_ptr<kd::KD_state> Scan_disk(std::span<const uint8_t> disk) {
  // The layout follows from the size alone and is used unchecked, so disk must have a size that
  // File_layout knows, as the disks of a file from Load_file do.
  auto kd = std::make_unique<kd::KD_state>(*kd::File_layout(static_cast<int64_t>(disk.size())));
  kd::Clear_KD(*kd);
  std::copy(disk.begin(), disk.end(), kd->KD_image.begin());
  // Comes after the copy, since the directory is read from the image now in the state.
  kd::Read_dir_kd(*kd);
  return kd;
}

std::unique_ptr<kd::KD_state> Blank_disk(const Args& args) {
  if (args.floppy == 0) {
    auto kd = std::make_unique<kd::KD_state>();
    kd::Clear_KD(*kd);
    return kd;
  }
  auto kd = std::make_unique<kd::KD_state>(args.floppy == 80 ? kd::Floppy_80 : kd::Floppy_82);
  kd::Blank_floppy(*kd);
  if (!args.system.empty()) {
    const auto lock = Lock_image(args.system, kd::Lock_mode::Shared, args);
    const kd::File_bytes from = Load_file(args.system);
    if (!kd::File_layout(static_cast<int64_t>(from.size()))->is_floppy)
      throw Failure("not a floppy image (size " + std::to_string(from.size()) + "): " + args.system);
    kd::Copy_system_area(*kd, from);
  }
  return kd;
}

void Require_quasi_disks(const std::string& path, const kd::File_bytes& file) {
  if (kd::File_layout(static_cast<int64_t>(file.size()))->is_floppy)
    throw Failure(path + " is a floppy image, not a file of quasi-disks");
}

int Chosen_disk(const std::string& path, int disks, const Args& args) {
  // With three disks in the file, --disk 4 is refused here, no --disk just below, and --disk 2
  // gives 2. A file of one disk needs no flag and gives 1.
  if (args.disk > disks)
    throw Usage_error(args.disk_flag + " " + std::to_string(args.disk) + ": " + path + " holds " +
                      Count_text(disks, "disk"));
  if (args.disk == 0 && disks > 1)
    throw Usage_error(path + " holds " + std::to_string(disks) + " disks; choose one with " +
                      args.disk_flag + " K");
  return args.disk == 0 ? 1 : args.disk;
}

// Only a file of several disks without --disk gives a real range, such as 1 to 3; otherwise both
// ends are equal, and a wrong --disk gets the error of Chosen_disk.
std::pair<int, int> Disks_to_go_through(const std::string& path, int disks, const Args& args) {
  if (args.disk == 0 && disks > 1) return {1, disks};
  const int k = Chosen_disk(path, disks, args);
  return {k, k};
}

Disks_text Each_disk(const std::string& path, const Args& args, bool json,
                     const Disk_report& report) {
  const auto lock = Lock_image(path, kd::Lock_mode::Shared, args);
  std::vector<std::string> reports;
  bool every_disk = false;  // each disk under its number
  bool all_formatted = true;
  const auto kd = std::make_unique<kd::KD_state>();
  kd::Read_disks(path, *kd, [&](int k, int disks) {
    const auto [first, last] = Disks_to_go_through(path, disks, args);
    every_disk = last > first;
    if (k < first || k > last) return;
    const std::string number = std::to_string(k);
    if (!kd::Is_formatted(kd->KD_image)) {
      all_formatted = false;
      reports.push_back(json ? "{\"disk\":" + number + ",\"formatted\":false}" : "disk " + number + ": not formatted\n");
      return;
    }
    kd::Read_dir_kd(*kd);
    const std::string text = report(*kd, every_disk ? "\"disk\":" + number + "," : "");
    reports.push_back(every_disk && !json ? "disk " + number + ":\n" + text : text);
  });
  std::string all;
  if (json && every_disk) {
    for (const std::string& one : reports) all += (all.empty() ? "" : ",") + one;
    return {"{\"disks\":[" + all + "]}\n", all_formatted};
  }
  for (const std::string& one : reports) all += json ? one + "\n" : one;
  return {all, all_formatted};
}

Failure Not_formatted(const std::string& path, const kd::File_bytes& file, int disk) {
  const kd::Layout& layout = *kd::File_layout(static_cast<int64_t>(file.size()));
  if (layout.is_floppy)
    return Failure(path + " is not formatted (all zero bytes); kdtool new " + path + " --floppy " +
                   std::to_string(layout.image_size / 10240) + " --force makes a blank floppy");
  const std::string k = std::to_string(disk);
  return Failure("disk " + k + " of " + path + " is not formatted; kdtool new " + path +
                 " --disk " + k + " formats it");
}

// Takes no lock itself: the caller must hold one from before this call until it has saved or is
// done reading.
Disk_image Load_disk(const std::string& path, const Args& args) {
  Disk_image image{path, Load_file(path), 1, nullptr};
  image.disk = Chosen_disk(path, kd::Disk_count(image.file), args);
  if (!kd::Is_formatted(kd::Disk(image.file, image.disk))) throw Not_formatted(path, image.file, image.disk);
  // The state holds its own copy of the disk, so changes to it do not reach image.file until
  // Save_disk copies them back.
  image.kd = Scan_disk(kd::Disk(image.file, image.disk));
  return image;
}

std::string Disk_image::Name() const {
  return kd::Disk_count(file) == 1 ? path : path + " disk " + std::to_string(disk);
}

std::string Files_of_sectors(const kd::KD_state& kd, const std::vector<int>& sectors) {
  std::vector<bool> damaged_block(kd.layout->max_blok, false);
  for (int s : sectors) damaged_block[s / kd.layout->records_per_block] = true;
  std::string places = damaged_block[0] || damaged_block[1] ? "the directory" : "";
  std::string files;
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    if (!kd::Slot_is_listed(kd, l) || kd::Listed_slot(kd, kd.File_tab[l]) != l) continue;
    bool hit = false;  // a data block of any extent of the file holds one of the sectors
    for (int e = 0; e < kd.layout->dir_entries && !hit; ++e) {
      const uint8_t* entry = kd.Entry(e);
      if (!std::equal(entry, entry + kd::File_key_size, kd.File_tab[l].begin())) continue;
      for (int b = 0; b < kd::Blocks_per_extent; ++b) {
        const uint8_t block = entry[kd::Blocks_byte + b];  // 0: none; 1 is the directory's
        hit = hit || (block >= 2 && block < damaged_block.size() && damaged_block[block]);
      }
    }
    if (hit) files += (files.empty() ? "files " : ", ") + Name_text(kd.File_tab[l]);
  }
  if (!files.empty()) places += (places.empty() ? "" : ", ") + files;
  return places.empty() ? "" : " (" + places + ")";
}

std::string Count_text(size_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string Checksum_damage(const Disk_image& image) {
  const std::vector<int> wrong = kd::Wrong_sectors(*image.kd);
  if (wrong.empty()) return "";
  return image.Name() + ": " + Count_text(wrong.size(), "sector") + " had wrong checksums" +
         Files_of_sectors(*image.kd, wrong) + "; the table is rewritten";
}

void Save_disk(Disk_image& image, const std::string& damage, const Args& args) {
  if (!damage.empty()) std::fprintf(args.err, "kdtool: %s\n", damage.c_str());
  kd::KS_kd(*image.kd);
  std::copy(image.kd->KD_image.begin(), image.kd->KD_image.end(),
            kd::Disk(image.file, image.disk).begin());
  Warn(args, kd::Save_image_file(image.path, image.file));
}

kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user) {
  const auto [user_text, encoded] = Split_argument(argument);
  kd::Slot key{};
  key[kd::User_byte] = user_text.empty() ? default_user : User_of(argument, user_text);
  // Only new names are held to this set; a name to look up may have other characters, so that
  // files already on the disk can be reached. Lower case has been raised by now, so a..z pass.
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
  // For "A.B.TXT" the last dot is at 3, so the name is "A.B" and the extension "TXT". For
  // "NAME.TEXT" the extension has 9 - 4 - 1 = 4 characters and is refused.
  const size_t name_length = dot == std::string::npos ? encoded.size() : dot;
  if (name_length > 8) throw Failure("name longer than 8 characters: " + argument);
  if (dot != std::string::npos && encoded.size() - dot - 1 > 3)
    throw Failure("extension longer than 3 characters: " + argument);
  kd::Make_fn(key, encoded, "");
  // Extent number 0, so the key stands for the file's first extent.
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

// The form decides the search: "#" first, then a pattern, then an exact name. An argument that
// starts with "#" is never tried as a name, so "#AB" or the number of an unlisted slot matches
// nothing.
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
  // Set last, as the key derived from the path does not know the user area.
  key[kd::User_byte] = user;
  return key;
}

void Check_distinct_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys) {
  std::map<kd::Slot, size_t> seen;
  for (size_t i = 0; i < keys.size(); ++i) {
    // emplace leaves an earlier entry in place and points to it, so the message can name both host
    // files. hosts and keys must run in parallel.
    const auto [at, added] = seen.emplace(keys[i], i);
    if (!added)
      throw Failure(hosts[at->second] + " and " + hosts[i] + " would both be stored as " +
                    Name_text(keys[i]));
  }
}

void Require_host_file(const std::string& host) {
  const kd::Path_kind kind = kd::Kind_of(host);
  if (kind == kd::Path_kind::Missing || kind == kd::Path_kind::Unknown)
    throw kd::Host_error(kd::Host_op::Open, host, errno);
  if (kind != kd::Path_kind::Regular) throw Failure("not a regular file: " + host);
}

void Add_host(kd::KD_state& kd, const std::string& host, const kd::Slot& key, const Args& args) {
  const bool from_input = host == "-";
  if (kd::Name_taken(kd, key)) {
    if (!args.Has("--replace"))
      throw Failure(host + ": " + Name_text(key) + " exists (--replace replaces it)");
    // Removed first, so that the new content can use the room of the old. This happens only in
    // memory: a failed add throws below, and the image file keeps the old content as long as the
    // caller does not save.
    kd::Remove_name(kd, key);
  }
  kd.Cur_entry() = key;
  kd.Cur_blocks.fill(0);
  const auto none = [](int64_t) {};
  kd::Add_outcome outcome;
  // Standard input and text to convert are read whole into memory first; a plain host file is
  // handed over by its path.
  if (from_input || args.Has("--text")) {
    std::vector<uint8_t> bytes = from_input ? Read_all(args.in) : kd::Read_host_file(host);
    if (args.Has("--text")) bytes = kd::To_cpm_text(bytes);
    outcome = kd::Add_file_bytes(kd, key, bytes, none);
  } else {
    outcome = kd::Add_host_file(kd, key, host, none, none);
  }
  // The text is made from kd just as the failed add left it, before anything else changes its
  // entries or block map.
  if (outcome != kd::Add_outcome::Ok) throw Failure(Add_failure_text(outcome, kd));
}

void Say_stored_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys,
                      const Args& args) {
  if (args.Has("--quiet")) return;
  for (size_t i = 0; i < hosts.size(); ++i) {
    std::string name = std::filesystem::path(hosts[i]).filename().string();
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    // Against the name as stored, blanks and all: get would write another one back.
    if (name != From_cp1251(Name_and_ext(keys[i])))
      std::fprintf(args.err, "kdtool: %s stored as %s\n", hosts[i].c_str(), Name_text(keys[i]).c_str());
  }
}

bool Copy_file(kd::KD_state& kd, int slot, bool text, const Byte_sink& write) {
  const int32_t total = kd::Count_records(kd, slot);
  std::vector<uint8_t> records;  // a text is converted whole
  if (text) records.reserve(static_cast<size_t>(total) * kd::Record_size);
  const auto sink = [&](const uint8_t* record) {
    // Text is only gathered here, because the conversion needs all the records at once; without
    // text each record goes straight on.
    if (text) {
      records.insert(records.end(), record, record + kd::Record_size);
    } else {
      write(record, kd::Record_size);
    }
  };
  const bool complete = kd::Copy_records(kd, slot, total, sink, [](int64_t) {}) == 0;
  if (text) {
    // Done even when a record was missing, so the text read up to there still reaches write.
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
  kd::Host_writer writer(path, links, kd::Target::Any, kd::Backup::Make,
                         args.Has("--sync") ? kd::Sync::On_disk : kd::Sync::Cached);
  const bool complete = Copy_file(kd, slot, args.Has("--text"),
                                  [&](const uint8_t* bytes, size_t n) { writer.Write(bytes, n); });
  Warn(args, writer.Commit());
  return complete;
}

void Make_folder(const std::string& path) {
  std::error_code error;
  // Folders that already exist are no error; the error_code form lets a real one be thrown as a
  // Host_error like other host failures.
  std::filesystem::create_directories(path, error);
  if (error) throw kd::Host_error(kd::Host_op::Create, path, error.message());
}

std::string Host_name(const kd::KD_state& kd, int slot) {
  return From_cp1251(kd::Default_host_name(kd.File_tab[slot]));
}

void Check_distinct_host_names(const kd::KD_state& kd, const std::vector<int>& slots) {
  // Compares the names as they would be written, not as stored. The slots must all go into one
  // folder: unpack calls this once for each user area, since equal names in different areas do not
  // clash.
  std::map<std::string, int> seen;
  for (int slot : slots) {
    const auto [at, added] = seen.emplace(Host_name(kd, slot), slot);
    if (!added)
      throw Failure("two files would be written as " + at->first + ": " +
                    Name_text(kd.File_tab[at->second]) + " and " + Name_text(kd.File_tab[slot]));
  }
}

}  // namespace kdtool
