// SPDX-License-Identifier: GPL-3.0-or-later
// kdtool's command table, argument parsing and error reporting.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_names.h"
#include "kd/host_file.h"

namespace kdtool {
namespace {

// --version names the system only on Windows: Linux's line stays as scripts read it.
#ifdef _WIN32
constexpr const char* Built_for = " (Windows x86-64)";  // cmake/mingw-w64.cmake's only target
#else
constexpr const char* Built_for = "";
#endif

// Turns one command line into one call from a fixed table, and the result or an exception into an
// exit status. Main calls Run, which answers help and version requests itself; otherwise it finds
// the table entry, has Parse check the words against it, and passes the filled Args to the entry's
// function. Mistakes in usage travel up to Main as Usage_error, so Run and Parse print no errors
// themselves.
struct Command {
  const char* name;
  int (*run)(const Args&);
  // Both bounds are inclusive and count neither the command's name nor its options; SIZE_MAX means
  // no upper limit.
  size_t min_operands, max_operands;
  // Exact spellings, dashes included. Parse refuses an option that is absent here, but one that
  // takes a value also needs its own branch there, or the value would count as an operand.
  std::vector<std::string> flags;
  const char* usage;
  const char* help;
};

// clang-format off
const Command commands[] = {
    {"new", Cmd_new, 1, 1, {"--force", "--disks", "--disk", "--floppy", "--system", "--koi7"},
     "new IMAGE [--force] [--disks N | --disk K | --floppy 80|82 [--system FDD]]",
     "make a blank image (of N disks, or a floppy); format disk K"},
    {"ls", Cmd_ls, 1, SIZE_MAX, {"--json", "--deleted", "--disk", "--koi7"},
     "ls IMAGE [NAME...] [--json] [--deleted] [--disk K]",
     "list files, free space, free entries (--deleted: deleted files)"},
    {"add", Cmd_add, 2, SIZE_MAX, {"--as", "--replace", "--text", "--quiet", "--disk", "--koi7"},
     "add IMAGE HOSTFILE... [--as [U:]NAME[.EXT]] [--replace] [--text] [--quiet]",
     "add host files (-: stdin, with --as)"},
    {"get", Cmd_get, 2, 3, {"--text", "--sync", "--disk", "--koi7"}, "get IMAGE NAME [DEST] [--text] [--sync]",
     "copy files out (DEST -: stdout)"},
    {"rm", Cmd_rm, 2, SIZE_MAX, {"--disk", "--koi7"}, "rm IMAGE NAME...",
     "delete files, all or none"},
    {"ren", Cmd_ren, 3, 3, {"--disk", "--koi7"}, "ren IMAGE OLD NEW",
     "rename one file"},
    {"check", Cmd_check, 1, 1, {"--repair", "--repair-dir", "--dry-run", "--keep", "--users-16-31-to", "--disk", "--koi7"},
     "check IMAGE [--repair] [--repair-dir [--dry-run] [--keep NAME] [--users-16-31-to U]]",
     "check; --repair mends checksums, --repair-dir the directory"},
    {"map", Cmd_map, 1, 1, {"--json", "--disk", "--koi7"}, "map IMAGE [--json] [--disk K]",
     "which file holds each block; free runs"},
    {"pack", Cmd_pack, 2, 2, {"--force", "--text", "--quiet", "--disk", "--floppy", "--system", "--koi7"},
     "pack IMAGE DIR [--force] [--text] [--quiet] [--floppy 80|82 [--system FDD]]",
     "make an image of DIR (DIR/uN: user N)"},
    {"unpack", Cmd_unpack, 2, 2, {"--force", "--text", "--quiet", "--sync", "--disk", "--koi7"},
     "unpack IMAGE DIR [--force] [--text] [--quiet] [--sync]",
     "write all files to DIR (user N: DIR/uN)"},
    {"cp", Cmd_cp, 3, SIZE_MAX, {"--replace", "--from-disk", "--to-disk", "--koi7"},
     "cp FROM NAME... TO [--replace] [--from-disk K] [--to-disk K]",
     "copy files between images or disks, all or none"},
    {"split", Cmd_split, 2, 2, {"--force", "--koi7"}, "split FILE DIR [--force]",
     "write each disk of FILE as DIR/diskK.edd"},
    {"join", Cmd_join, 2, SIZE_MAX, {"--force", "--koi7"}, "join FILE EDD... [--force]",
     "make one file of the disks EDD..."},
    {"restore", Cmd_restore, 1, 2, {"--discard", "--koi7"}, "restore IMAGE [BACKUP] [--discard]",
     "put back the image an interrupted write left"},
    {"undelete", Cmd_undelete, 2, SIZE_MAX, {"--user", "--as", "--force", "--disk", "--koi7"},
     "undelete IMAGE NAME|#N... [--user U] [--as [U:]NAME] [--force]",
     "bring back files of ls --deleted (as user U, 0), all or none"},
    {"salvage", Cmd_salvage, 2, 2, {"--floppy", "--force", "--koi7"}, "salvage IN OUT [--floppy 80|82] [--force]",
     "make an image of the nearest size from IN"},
    {"dump", Cmd_dump, 1, 1, {"--block", "--sector", "--file", "--system", "--json", "--disk", "--koi7"},
     "dump IMAGE [--block N | --sector S | --file NAME | --system] [--json]",
     "the bytes of a disk, block, sector, file or system area"},
    {"poke", Cmd_poke, 3, SIZE_MAX, {"--block", "--keep-checksums", "--disk", "--koi7"},
     "poke IMAGE OFFSET HEX... [--block N] [--keep-checksums]",
     "write bytes at a hex offset of the disk (or of block N), all or none"},
    {"disasm", Cmd_disasm, 2, 2, {"--org", "--disk", "--koi7"}, "disasm IMAGE NAME [--org ADDR]",
     "a file's records as Intel 8080 code (loaded at 100h)"},
#ifndef _WIN32  // Midnight Commander's extfs helper and FUSE are Linux's
    {"mc-setup", Cmd_mc_setup, 0, 0, {}, "mc-setup", "make Enter in mc open images as folders"},
    {"mount", Cmd_mount, 2, 2, {"--disk", "--read-only", "--koi7", "-f"}, "mount IMAGE DIR [--read-only] [-f]",
     "the image as a folder (FUSE); fusermount3 -u DIR"},
#endif
};
// clang-format on

void Print_usage(std::FILE* to) {
  std::fprintf(to, "usage:\n");
  for (const auto& c : commands) std::fprintf(to, "  kdtool %s\n", c.usage);
  std::fprintf(to, "  kdtool --help | help [COMMAND] | --version\n");
}

void Print_help(std::FILE* to) {
  std::fprintf(to, "kdtool: files in Vector-06C quasi-disk images (.EDD, 262,144 bytes, or\n"
                   "files of 2 to 16 such disks) and floppy images (.FDD, 819,200 or 839,680\n"
                   "bytes)\n\n");
  for (const auto& c : commands) {
    if (std::strlen(c.usage) > 38)
      std::fprintf(to, "  %s\n%41s", c.usage, "");  // too wide
    else
      std::fprintf(to, "  %-38s ", c.usage);
    std::fprintf(to, "%s\n", c.help);
  }
  std::fprintf(to,
               "\nNAME is [U:]NAME[.EXT] with user number U (0..15 or 0..F, default 0); in get,\n"
               "rm and ren OLD, * and ? match any run and one character, U may be *, and #N\n"
               "is the file in slot N of ls --json. add, pack and unpack say which files get\n"
               "another name (--quiet: they do not). --text converts LF <-> CR LF and ^Z.\n"
               "--disk K: every command but cp, split, join and salvage acts on disk K of a\n"
               "file of several disks (ls, check and map take every disk without it); cp takes\n"
               "--from-disk K and --to-disk K.\n"
               "--koi7 (KDTOOL_NAMES=koi7): name bytes 0x60..0x7E shown and typed as Cyrillic.\n"
               "Exit status: 0 done, 1 failed (the image is left as it was), 2 wrong usage.\n"
               "See man kdtool for more.\n");
}

void Print_command_help(const Command& command, std::FILE* to) {
  std::fprintf(to, "usage: kdtool %s\n%s\n", command.usage, command.help);
  // Every option the command takes (the shell's completion reads this line too).
  std::string options;
  // Each flag brings its own leading space, so the format below has none after the colon. With no
  // flags, as for restore, the options line is left out.
  for (const std::string& flag : command.flags) options += " " + flag;
  if (!options.empty()) std::fprintf(to, "options:%s\n", options.c_str());
  std::fprintf(to, "See man kdtool for more.\n");
}

// The match is exact, case included. The result points into the constant table; null means there
// is no such command.
const Command* Find_command(const std::string& name) {
  for (const auto& command : commands)
    if (name == command.name) return &command;
  return nullptr;
}

// "CMD --help" or "CMD -h" before any "--".
bool Asks_for_help(int argc, char** argv) {
  for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

// The code page of names that KDTOOL_NAMES chooses: koi7, or cp1251 as when it is unset.
kd::Code_page Names_from_environment() {
  const char* value = std::getenv("KDTOOL_NAMES");
  const std::string names = value ? value : "";
  if (names == "koi7") return kd::Code_page::Koi7;
  if (names.empty() || names == "cp1251") return kd::Code_page::Cp1251;
  throw Usage_error("KDTOOL_NAMES=" + names + ": names are koi7 or cp1251");
}

Args Parse(const Command& command, int argc, char** argv) {
  Args args;
  args.names = Names_from_environment();
  bool options_end = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool short_flag = std::find(command.flags.begin(), command.flags.end(), a) != command.flags.end();
    if (options_end || a.size() < 2 || (a.compare(0, 2, "--") != 0 && !short_flag)) {
      args.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_end = true;
      continue;
    }
    if (std::find(command.flags.begin(), command.flags.end(), a) == command.flags.end())
      throw Usage_error("unknown option: " + a);
    if (a == "--koi7") args.names = kd::Code_page::Koi7;
    if (a == "--as") {
      if (++i == argc) throw Usage_error("--as needs a name");
      args.as_name = argv[i];
    }
    if (a == "--floppy") {
      const std::string value = ++i < argc ? argv[i] : "";
      if (value != "80" && value != "82") throw Usage_error("--floppy needs 80 or 82 (cylinders)");
      args.floppy = std::stoi(value);
    }
    // --system takes a floppy where --floppy makes one (new, pack); elsewhere it chooses.
    const bool makes_floppy =
        std::find(command.flags.begin(), command.flags.end(), "--floppy") != command.flags.end();
    if (a == "--system" && makes_floppy) {
      if (++i == argc) throw Usage_error("--system needs a floppy image");
      args.system = argv[i];
    }
    if (a == "--user" || a == "--users-16-31-to") {
      const auto user = User_number(++i < argc ? argv[i] : "");
      if (!user) throw Usage_error(a + " needs a user number, 0..15 or 0..F");
      (a == "--user" ? args.user : args.users_16_31_to) = *user;
    }
    if (a == "--block" || a == "--sector" || a == "--file" || a == "--org") {
      if (++i == argc) throw Usage_error(a + " needs a value");
      (a == "--block" ? args.block : a == "--sector" ? args.sector : a == "--file" ? args.file : args.org) = argv[i];
    }
    if (a == "--keep") {
      if (++i == argc) throw Usage_error("--keep needs a name");
      args.keep.push_back(argv[i]);
    }
    if (a == "--disk" || a == "--disks" || a == "--from-disk" || a == "--to-disk") {
      const std::string value = ++i < argc ? argv[i] : "";
      const bool number = !value.empty() && value.size() <= 2 &&
                          std::all_of(value.begin(), value.end(), ::isdigit);
      const int n = number ? std::stoi(value) : 0;
      if (n < 1 || n > 16) throw Usage_error(a + " needs a number from 1 to 16");
      (a == "--disk" ? args.disk : a == "--disks" ? args.disks : a == "--from-disk" ? args.from_disk : args.to_disk) = n;
    }
    args.flags.push_back(a);
  }
  if (!args.system.empty() && args.floppy == 0) throw Usage_error("--system goes with --floppy");
  if (args.floppy != 0 && (args.disk != 0 || args.disks != 0))
    throw Usage_error("--floppy does not go with --disk or --disks");
  if (args.operands.size() < command.min_operands || args.operands.size() > command.max_operands)
    throw Usage_error(std::string("usage: kdtool ") + command.usage);
  return args;
}

int Run(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc < 2) throw Usage_error("no command");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || (name == "help" && argc == 2)) {
    Print_help(out);
    return 0;
  }
  if (name == "--version") {
    std::fprintf(out, "kdtool %s%s\n", KVASAR_VERSION, Built_for);
    return 0;
  }
  const bool help_for = name == "help";  // "help CMD"
  const std::string command_name = help_for ? argv[2] : name;
  const Command* command = Find_command(command_name);
  if (!command) throw Usage_error("unknown command: " + command_name);
  if (help_for || Asks_for_help(argc, argv)) {
    Print_command_help(*command, out);
    return 0;
  }
  Args args = Parse(*command, argc, argv);
  args.out = out;
  args.err = err;
  return command->run(args);
}

// A listing that did not reach its reader is a failure, not a success.
int Checked_output(int status, std::FILE* out, std::FILE* err) {
  // Buffered output may fail only when flushed, and ferror also catches a write that failed
  // earlier. Either one turns even a successful status into 1.
  if (std::fflush(out) == 0 && !std::ferror(out)) return status;
  std::fprintf(err, "kdtool: cannot write output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

bool Args::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

void Warn(const Args& args, const std::string& warning) {
  if (!warning.empty()) std::fprintf(args.err, "kdtool: warning: %s\n", warning.c_str());
}

int Main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  try {
    return Checked_output(Run(argc, argv, out, err), out, err);
  } catch (const Usage_error& e) {
    std::fprintf(err, "kdtool: %s\n", e.what());
    Print_usage(err);
    return 2;
  } catch (const std::filesystem::filesystem_error& e) {  // a folder looked at or read
    std::fprintf(err, "kdtool: cannot read %s: %s\n", kd::Path_text(e.path1()).c_str(),
                 e.code().message().c_str());
    return 1;
  } catch (const std::exception& e) {  // Failure and the host's input/output errors
    std::fprintf(err, "kdtool: %s\n", e.what());
    return 1;
  }
}

}  // namespace kdtool
