// Shared pieces of kdtool's commands: errors, image files, name arguments, text encoding.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kd/kd_state.h"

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
  std::FILE* out = stdout;         // where listings and reports go
  bool Has(const std::string& flag) const;
};

// Reads a whole image file (refusing any other size) and scans its directory. A command
// that changes the image holds a kd::Image_lock on it from before this call until saved.
std::unique_ptr<kd::KD_state> Load_image(const std::string& path);

// Recomputes the checksum table and replaces the image file with the image, all or nothing.
void Save_image(kd::KD_state& kd, const std::string& path);

// The file key of a name argument "[U:]NAME[.EXT]"; for a new name only digits, Latin
// letters and dots are allowed. Without "U:" the user number is default_user.
kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user = 0);

// The listed slot (0..63) holding the file key, or a Failure "no such file".
int Find_listed(const kd::KD_state& kd, const kd::Slot& key, const std::string& argument);

// "U:NAME.EXT" in UTF-8, for messages.
std::string Name_text(const kd::Slot& key);

std::string From_cp1251(const std::string& bytes);

// A name or extension field of a slot in UTF-8, without its trailing blanks.
std::string Field_text(const kd::Slot& slot, int first, int count);

}  // namespace kdtool

namespace kdtool {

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

}  // namespace kdtool
