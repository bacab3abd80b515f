// SPDX-License-Identifier: GPL-3.0-or-later
// Names in kdtool's arguments: a name or a pattern typed for files of the image, the name a
// host file is stored under, the host name a file of the image is written as.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/kd_state.h"

namespace kdtool {

// Every file of the listing once, as its first listed slot (a file whose first extent is
// listed twice is one file), in the listing's order.
std::vector<int> Listed_files(const kd::KD_state& kd);

// The file key of a name argument "[U:]NAME[.EXT]"; for a new name only digits, Latin
// letters and dots are allowed. Without "U:" the user number is default_user.
kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user = 0);

// The listed slots that a name argument names: "[U:]NAME[.EXT]" exactly, a pattern with
// "*" and "?" in NAME and EXT and "*" as U, or "#N" for listed slot N. At least one, or a
// Failure "no such file" with Extension_hint.
std::vector<int> Find_files(const kd::KD_state& kd, const std::string& argument);
// The same, none when nothing matches; a Failure only for an argument that is no name.
std::vector<int> Match_files(const kd::KD_state& kd, const std::string& argument);
// What to add to "no such file: ARGUMENT" when ARGUMENT is a pattern with a "*" in its name and
// no dot that matches nothing while ARGUMENT.* matches a file with an extension:
// " (* matches names without an extension; 3:*.* matches all)"; else "".
std::string Extension_hint(const kd::KD_state& kd, const std::string& argument);

// The name a host file gets in user area user: the 8.3 name its path gives; a Failure that
// says why when that name is blank.
kd::Slot Stored_name(const std::string& host, uint8_t user);

// Refuses, before anything is written, two host files of one command that would get one name.
void Check_distinct_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys);

// The safe default host name of a listed file, in UTF-8.
std::string Host_name(const kd::KD_state& kd, int slot);

// Refuses before anything is written when two of the listed slots would give one host name.
void Check_distinct_host_names(const kd::KD_state& kd, const std::vector<int>& slots);

}  // namespace kdtool
