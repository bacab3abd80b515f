// SPDX-License-Identifier: GPL-3.0-or-later
// What every kdtool command shares: its errors, its arguments, its warnings, and the text of
// names that its messages use; the commands themselves.
#pragma once

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/kdtool_text.h"

namespace kdtool {

// A failure to report as "kdtool: <message>" with exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Wrong usage: the message, the usage text and exit status 2.
struct Usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command's arguments after its name, with its flags taken out.
struct Args {
  std::vector<std::string> operands;
  std::vector<std::string> flags;  // "--force", "--json", ...
  std::string as_name;             // the value of --as
  int disk = 0;                    // the value of --disk, 1..16; 0 without it
  int disks = 0;                   // the value of --disks, 1..16; 0 without it
  int from_disk = 0, to_disk = 0;  // the values of cp's --from-disk and --to-disk
  int floppy = 0;                  // the value of --floppy, 80 or 82; 0 without it
  std::string system;              // the value of --system: a floppy to take the system area from
  int user = -1;                   // the value of undelete's --user, 0..15; -1 without it
  int users_16_31_to = -1;         // the value of check's --users-16-31-to, 0..15; -1 without it
  std::vector<std::string> keep;   // the values of check's --keep, in order
  std::string block, sector, file, org;  // dump's and poke's --block, --sector, --file; disasm's --org
  std::string disk_flag = "--disk";  // what messages call the choice of disk
  kd::Code_page names = kd::Code_page::Cp1251;  // how names read: --koi7 (KDTOOL_NAMES=koi7)
  std::FILE* in = stdin;           // what "-" reads
  std::FILE* out = stdout;         // where listings, reports and "-" go
  std::FILE* err = stderr;         // where a command that goes on after a failure says so
  bool note_backups = true;        // restore says nothing of the backup it puts back
  mutable std::set<std::string> noted_backups;  // each told once
  bool Has(const std::string& flag) const;
};

// Says a write's warning on args.err ("kdtool: warning: ..."), when there is one.
void Warn(const Args& args, const std::string& warning);

// Runs one kdtool command line; returns the exit status.
int Main(int argc, char** argv, std::FILE* out, std::FILE* err);

// The commands; each returns the exit status.
int Cmd_new(const Args& args);
int Cmd_ls(const Args& args);
int Cmd_add(const Args& args);
int Cmd_get(const Args& args);
int Cmd_rm(const Args& args);
int Cmd_ren(const Args& args);
int Cmd_check(const Args& args);
int Cmd_map(const Args& args);
int Cmd_pack(const Args& args);
int Cmd_unpack(const Args& args);
int Cmd_split(const Args& args);
int Cmd_cp(const Args& args);
int Cmd_join(const Args& args);
int Cmd_restore(const Args& args);
int Cmd_undelete(const Args& args);
int Cmd_salvage(const Args& args);
int Cmd_mount(const Args& args);
int Cmd_mc_setup(const Args& args);
int Cmd_dump(const Args& args);
int Cmd_poke(const Args& args);
int Cmd_disasm(const Args& args);
// ls --deleted, beside undelete: the deleted files it can bring back.
int Ls_deleted(const Args& args);

}  // namespace kdtool
