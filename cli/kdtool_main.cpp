// kdtool's command table, argument parsing and error reporting.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "kd/host_file.h"

namespace kdtool {
namespace {

struct Command {
  const char* name;
  int (*run)(const Args&);
  size_t min_operands, max_operands;
  std::vector<std::string> flags;
  const char* usage;
};

const Command commands[] = {
    {"new", Cmd_new, 1, 1, {"--force"}, "new IMAGE [--force]"},
    {"ls", Cmd_ls, 1, 1, {"--json"}, "ls IMAGE [--json]"},
    {"add",
     Cmd_add,
     2,
     SIZE_MAX,
     {"--as", "--replace"},
     "add IMAGE HOSTFILE... [--as [U:]NAME[.EXT]] [--replace]"},
    {"get", Cmd_get, 2, 3, {}, "get IMAGE [U:]NAME[.EXT] [DEST]"},
    {"rm", Cmd_rm, 2, SIZE_MAX, {}, "rm IMAGE [U:]NAME[.EXT]..."},
    {"ren", Cmd_ren, 3, 3, {}, "ren IMAGE [U:]OLD[.EXT] [U:]NEW[.EXT]"},
    {"check", Cmd_check, 1, 1, {"--repair"}, "check IMAGE [--repair]"},
};

void Print_usage(std::FILE* to) {
  std::fprintf(to, "usage:\n");
  for (const auto& c : commands) std::fprintf(to, "  kdtool %s\n", c.usage);
  std::fprintf(to, "  kdtool --help | --version\n");
}

Args Parse(const Command& command, int argc, char** argv) {
  Args args;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      args.operands.push_back(a);
      continue;
    }
    if (std::find(command.flags.begin(), command.flags.end(), a) == command.flags.end())
      throw Usage_error("unknown option: " + a);
    if (a == "--as") {
      if (++i == argc) throw Usage_error("--as needs a name");
      args.as_name = argv[i];
    }
    args.flags.push_back(a);
  }
  if (args.operands.size() < command.min_operands || args.operands.size() > command.max_operands)
    throw Usage_error(std::string("usage: kdtool ") + command.usage);
  return args;
}

int Run(int argc, char** argv, std::FILE* out) {
  if (argc < 2) throw Usage_error("no command");
  const std::string name = argv[1];
  if (name == "--help") {
    Print_usage(out);
    return 0;
  }
  if (name == "--version") {
    std::fprintf(out, "kdtool %s\n", KVASAR_VERSION);
    return 0;
  }
  for (const auto& command : commands) {
    if (name != command.name) continue;
    Args args = Parse(command, argc, argv);
    args.out = out;
    return command.run(args);
  }
  throw Usage_error("unknown command: " + name);
}

}  // namespace

int Main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  try {
    return Run(argc, argv, out);
  } catch (const Usage_error& e) {
    std::fprintf(err, "kdtool: %s\n", e.what());
    Print_usage(err);
    return 2;
  } catch (const std::exception& e) {  // Failure and the host's input/output errors
    std::fprintf(err, "kdtool: %s\n", e.what());
    return 1;
  }
}

}  // namespace kdtool
