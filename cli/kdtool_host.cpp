// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/kdtool_host.h"
#include "kd/copy_out.h"
#include "kd/cpm_text.h"
#include "kd/disk_map.h"
#include "kd/host_file.h"

namespace kdtool {
namespace {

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

void Check_place_to_write(const std::string& path, bool force) {
  const kd::Path_kind kind = kd::Entry_kind(path);
  if (kind == kd::Path_kind::Missing || kind == kd::Path_kind::Unknown) return;
  if (kind == kd::Path_kind::Link) throw kd::Host_error(kd::Host_op::Link, path, "");
  if (kind == kd::Path_kind::Folder) throw Failure("a folder is in the way: " + path);
  if (!force) throw Host_file_exists(path);
}

void Make_folder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(kd::Host_path(path), error);
  if (error) throw kd::Host_error(kd::Host_op::Create, path, error.message());
}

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
      throw Failure(host + ": " + Name_text(key, args.names) + " exists (--replace replaces it)");
    kd::Remove_name(kd, key);
  }
  kd.Cur_entry() = key;
  kd.Cur_blocks.fill(0);
  const auto none = [](int64_t) {};
  kd::Add_outcome outcome;
  if (from_input || args.Has("--text")) {
    std::vector<uint8_t> bytes = from_input ? Read_all(args.in) : kd::Read_host_file(host);
    if (args.Has("--text")) bytes = kd::To_cpm_text(bytes);
    outcome = kd::Add_file_bytes(kd, key, bytes, none);
  } else {
    outcome = kd::Add_host_file(kd, key, host, none, none);
  }
  if (outcome != kd::Add_outcome::Ok) throw Failure(Add_failure_text(outcome, kd));
}

void Say_stored_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys,
                      const Args& args) {
  if (args.Has("--quiet")) return;
  for (size_t i = 0; i < hosts.size(); ++i) {
    const std::string name =
        Capitals(kd::Path_text(kd::Host_path(hosts[i]).filename()), args.names);
    // Against the name as stored, blanks and all: get would write another one back.
    if (name != Shown_text(Name_and_ext(keys[i]), args.names))
      std::fprintf(args.err, "kdtool: %s stored as %s\n", hosts[i].c_str(),
                   Name_text(keys[i], args.names).c_str());
  }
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
  kd::Host_writer writer(path, links, kd::Target::Any, kd::Backup::Make,
                         args.Has("--sync") ? kd::Sync::On_disk : kd::Sync::Cached);
  const bool complete = Copy_file(kd, slot, args.Has("--text"),
                                  [&](const uint8_t* bytes, size_t n) { writer.Write(bytes, n); });
  Warn(args, writer.Commit());
  return complete;
}

int Copy_all_to_host(kd::KD_state& kd, const Host_plan& plan, const Args& args,
                     const std::function<void(int slot)>& after_each) {
  int status = 0;
  for (const auto& [slot, path] : plan) {
    const bool complete = Copy_to_host(kd, slot, kd::Path_text(path), kd::Links::Refuse, args);
    if (after_each) after_each(slot);
    if (complete) continue;
    std::fprintf(args.err, "kdtool: read error: %s\n",
                 Name_text(kd.File_tab[slot], args.names).c_str());
    status = 1;
  }
  return status;
}

}  // namespace kdtool
