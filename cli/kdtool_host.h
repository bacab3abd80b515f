// SPDX-License-Identifier: GPL-3.0-or-later
// Host files in and out: adding them to a disk, copying files of a disk out to them, and the
// places on the host that a command writes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/kdtool.h"
#include "kd/add_file.h"
#include "kd/host_writer.h"
#include "kd/kd_state.h"

namespace kdtool {

// A host file that a command would replace only with --force; the words tell it from a
// name in the image ("file exists: 0:A.TXT").
Failure Host_file_exists(const std::string& path);

// Refuses, before anything is written, a host file whose name the program chose (split's
// parts, unpack's files) where a symbolic link is (one may be planted there), where a folder
// is in the way, or, unless force, where a file is.
void Check_place_to_write(const std::string& path, bool force);

// Makes a folder and the folders above it that are missing; Host_error when it cannot.
void Make_folder(const std::string& path);

// Why an add failed: "no free space", "no free directory entries", or, when a damaged
// directory had less room than its counts said (read from kd as the add left it), which
// room ran out and why.
std::string Add_failure_text(kd::Add_outcome outcome, const kd::KD_state& kd);

// Refuses a host file that is missing or not a regular file, saying why.
void Require_host_file(const std::string& host);

// Adds the host file (or "-": args.in) to the image under key; --replace and --text as args say.
void Add_host(kd::KD_state& kd, const std::string& host, const kd::Slot& key, const Args& args);

// Says on args.err, unless --quiet, each host file whose name in the image differs from its
// own other than by upper case ("kdtool: my-file stored as 0:MYAFILE").
void Say_stored_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys,
                      const Args& args);

// Hands a file of the image to write as a host file gets it: whole records, or with text
// the text up to ^Z with LF line ends. False when an extent or a record was missing; the
// bytes before it were handed over.
using Byte_sink = std::function<void(const uint8_t* bytes, size_t n)>;
bool Copy_file(kd::KD_state& kd, int slot, bool text, const Byte_sink& write);

// Copies a file of the image to the host file at path ("-": args.out), whole or up to a
// missing extent or record, safely but left to the system's cache unless --sync; false when
// one was missing.
bool Copy_to_host(kd::KD_state& kd, int slot, const std::string& path, kd::Links links,
                  const Args& args);

// The files a command writes out: each listed slot with the host path the image's names gave it.
using Host_plan = std::vector<std::pair<int, std::filesystem::path>>;

// Copies each file of the plan (Copy_to_host), never through a symbolic link, calling
// after_each with its slot once it is written; then a file cut short is said as "kdtool: read
// error: U:NAME.EXT" on args.err, and the next is copied. 1 when one was cut short, else 0.
int Copy_all_to_host(kd::KD_state& kd, const Host_plan& plan, const Args& args,
                     const std::function<void(int slot)>& after_each = {});

}  // namespace kdtool
