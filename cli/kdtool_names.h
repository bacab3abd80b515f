// SPDX-License-Identifier: GPL-3.0-or-later
// Names in kdtool's arguments: a name or a pattern typed for files of the image, the name a
// host file is stored under, the host name a file of the image is written as.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/code_pages.h"
#include "kd/kd_state.h"

namespace kdtool {

// "15", "F" or "f": a user number 0..15; nullopt for anything else.
std::optional<uint8_t> User_number(const std::string& text);

// A number argument from 0 to max: decimal (blocks and sectors, as map counts them), or hex
// with or without 0x (offsets and addresses, as dump and disasm show them); a Usage_error
// "WHAT needs ..." for anything else.
enum class Base { Decimal = 10, Hex = 16 };
int Number_argument(const std::string& text, const std::string& what, int max,
                    Base base = Base::Decimal);

// Every file of the listing once, as its first listed slot (a file whose first extent is
// listed twice is one file), in the listing's order.
std::vector<int> Listed_files(const kd::KD_state& kd);

// The file key of a name argument "[U:]NAME[.EXT]" read in the code page of names, with
// a..z made capitals; for a new name only digits, Latin letters, dots and, with Koi7, the
// Cyrillic letters KOI-7 has are allowed. Without "U:" the user number is default_user.
kd::Slot Parse_name(const std::string& argument, bool new_name, kd::Code_page page,
                    uint8_t default_user = 0);
// The same with the letters as typed: a name as ls shows it, byte for byte.
kd::Slot Key_as_typed(const std::string& argument, kd::Code_page page);

// The listed slots that a name argument names: "[U:]NAME[.EXT]" (the file whose name it is
// byte for byte, else the file of its name in capitals), a pattern with "*" and "?" in NAME
// and EXT and "*" as U (in capitals), or "#N" for listed slot N. At least one, or a Failure
// "no such file" with Extension_hint.
std::vector<int> Find_files(const kd::KD_state& kd, const std::string& argument,
                            kd::Code_page page);
// The same, none when nothing matches; a Failure only for an argument that is no name.
std::vector<int> Match_files(const kd::KD_state& kd, const std::string& argument,
                             kd::Code_page page);
// Which of keys a name argument names by their names and extensions alone, read as
// Match_files reads a name or a pattern (not "#N"): for files that keep no user area, such
// as deleted ones. Every key of the name, where several have it.
std::vector<size_t> Match_names(const std::vector<kd::Slot>& keys, const std::string& argument,
                                kd::Code_page page);
// What to add to "no such file: ARGUMENT" when ARGUMENT is a pattern with a "*" in its name and
// no dot that matches nothing while ARGUMENT.* matches a file with an extension:
// " (* matches names without an extension; 3:*.* matches all)"; else "".
std::string Extension_hint(const kd::KD_state& kd, const std::string& argument, kd::Code_page page);

// The name a host file gets in user area user: the 8.3 name its path gives (with Koi7, its
// Cyrillic letters as KOI-7's); a Failure that says why when that name is blank.
kd::Slot Stored_name(const std::string& host, uint8_t user, kd::Code_page page);

// Refuses, before anything is written, two host files of one command that would get one name,
// saying when --koi7 would tell them apart.
void Check_distinct_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys,
                          kd::Code_page page);

// The safe default host name of a listed file, in UTF-8.
std::string Host_name(const kd::KD_state& kd, int slot, kd::Code_page page);

// Refuses before anything is written when two of the listed slots would give one host name.
void Check_distinct_host_names(const kd::KD_state& kd, const std::vector<int>& slots,
                               kd::Code_page page);

}  // namespace kdtool
