// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool mc-setup: puts kvasar's section of Midnight Commander's extension file (the text of
// data/mc/kvasar.mc.ext.ini, built in) into the user's mc.ext.ini, made from mc's own when the
// user has none. mc 4.8.29 reads the user's file instead of its own, never both, so the
// section can live nowhere else; the package never edits mc's file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_host.h"
#include "kd/host_file.h"
#include "kd/host_writer.h"

namespace kdtool {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string Section_file =
#include "mc_section.inc"
    ;

// Where mc keeps the user's files and its own, as mc 4.8.29 finds them (XDG_CONFIG_HOME,
// MC_DATADIR).
fs::path User_file() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config) return fs::path(config) / "mc" / "mc.ext.ini";
  if (!home || !*home) throw Failure("neither XDG_CONFIG_HOME nor HOME is set");
  return fs::path(home) / ".config" / "mc" / "mc.ext.ini";
}

fs::path Mc_own_file() {
  const char* data = std::getenv("MC_DATADIR");
  return fs::path(data && *data ? data : "/etc/mc") / "mc.ext.ini";
}

Lines Split(const std::string& text) {
  Lines lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool Is_header(const std::string& line) { return line.starts_with("["); }

// A line of a section's keys: neither blank, nor a comment, nor a header.
bool Is_key(const std::string& line) {
  return line.find_first_not_of(" \t") != std::string::npos && !line.starts_with("#") &&
         !Is_header(line);
}

// Where the section of header begins, and where its last key line ends (the blank and comment
// lines after it go with the next section); nullopt when the file has none.
struct Span {
  size_t first, end;
};
std::optional<Span> Find_section(const Lines& lines, const std::string& header) {
  const auto first = std::find(lines.begin(), lines.end(), header);
  if (first == lines.end()) return std::nullopt;
  auto end = std::find_if(first + 1, lines.end(), Is_header);
  while (end > first + 1 && !Is_key(*(end - 1))) --end;
  return Span{static_cast<size_t>(first - lines.begin()), static_cast<size_t>(end - lines.begin())};
}

// The file with kvasar's section, in place of the one it has or else after the keys of the
// section [mc.ext.ini] that every extension file of mc 4.8.29 begins with, as mc takes the
// first section that matches a file.
Lines With_section(Lines lines, const Lines& section, const fs::path& path) {
  if (const auto old = Find_section(lines, section.front())) {
    lines.erase(lines.begin() + old->first, lines.begin() + old->end);
    lines.insert(lines.begin() + old->first, section.begin(), section.end());
    return lines;
  }
  const auto head = Find_section(lines, "[mc.ext.ini]");
  if (!head)
    throw Failure(path.string() +
                  " has no section [mc.ext.ini]: not an extension file of mc 4.8.29 or later");
  lines.insert(lines.begin() + head->end, "");
  lines.insert(lines.begin() + head->end + 1, section.begin(), section.end());
  return lines;
}

void Write_lines(const fs::path& path, const Lines& lines, const Args& args) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  Make_folder(path.parent_path().string());
  kd::Host_writer writer(path.string());
  writer.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  Warn(args, writer.Commit());
}

}  // namespace

int Cmd_mc_setup(const Args& args) {
  const fs::path user_file = User_file();
  const bool made = kd::Kind_of(user_file.string()) == kd::Path_kind::Missing;
  const fs::path from = made ? Mc_own_file() : user_file;
  if (made && kd::Kind_of(from.string()) == kd::Path_kind::Missing)
    throw Failure("mc's extension file " + from.string() + " is missing: is mc installed?");
  const std::vector<uint8_t> bytes = kd::Read_host_file(from.string());
  const Lines lines = Split({bytes.begin(), bytes.end()});
  const Lines section = Split(Section_file.substr(Section_file.find("\n[") + 1));
  const auto old = Find_section(lines, section.front());
  const std::string name = user_file.string();
  if (!made && old && Lines(lines.begin() + old->first, lines.begin() + old->end) == section) {
    std::fprintf(args.out, "%s already has kvasar's section\n", name.c_str());
    return 0;
  }
  Write_lines(user_file, With_section(lines, section, from), args);
  if (made)
    std::fprintf(args.out, "made %s: mc's %s with kvasar's section\n", name.c_str(), from.string().c_str());
  else
    std::fprintf(args.out, "%s kvasar's section %s %s\n", old ? "updated" : "added",
                 old ? "in" : "to", name.c_str());
  return 0;
}

}  // namespace kdtool
