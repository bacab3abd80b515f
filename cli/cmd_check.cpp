// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <optional>

#include "cli/kdtool.h"
#include "kd/checksum.h"
#include "kd/dir_check.h"
#include "kd/image_file.h"

namespace kdtool {
namespace {

// The file of directory entry e, for messages.
std::string Entry_name(const kd::KD_state& kd, int e) {
  kd::Slot key;
  std::copy_n(&kd.KD_image[kd::Entry_offset(e)], kd::Slot_size, key.begin());
  return Name_text(key);
}

std::string Problem_text(const kd::KD_state& kd, const kd::Dir_problem& p) {
  using Kind = kd::Dir_problem::Kind;
  const std::string name = Entry_name(kd, p.entry);
  const std::string value = std::to_string(p.value);
  switch (p.kind) {
    case Kind::Block_outside:
      return "block " + value + " of " + name + " is outside the data blocks 2..235";
    case Kind::Block_shared:
      return "block " + value + " is claimed by " + name + " and " + Entry_name(kd, p.other);
    case Kind::Block_twice:
      return "block " + value + " is listed twice in " + name;
    case Kind::RC_too_big:
      return name + " has an extent of " + value + " records (at most 128)";
    case Kind::Extent_missing:
      return name + " has no extent " + value + " but a later one";
    case Kind::No_first_extent:
      return name + " has extents but no extent 0";
    case Kind::Extent_twice:
      return name + " has extent " + value + " twice";
    case Kind::Bad_user:
      break;
  }
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", p.value);
  return "entry " + std::to_string(p.entry) + " has user byte " + byte +
         ", neither a user number nor free (the listing passes over it)";
}

}  // namespace

int Cmd_check(const Args& args) {
  const std::string& path = args.operands[0];
  const bool repair = args.Has("--repair");  // only a repair writes
  const auto lock =
      Lock_image(path, repair ? kd::Lock_mode::Exclusive : kd::Lock_mode::Shared, args);
  auto kd = Load_image(path);
  const auto problems = kd::Check_directory(*kd);
  const int32_t wrong = kd::KS_kd(*kd);
  if (wrong == 0) {
    std::fprintf(args.out, "checksums: ok\n");
  } else {
    std::fprintf(args.out, "checksums: %d sectors wrong\n", wrong);
    if (repair) kd::Save_image_file(path, kd->KD_image);
  }
  if (problems.empty()) std::fprintf(args.out, "directory: ok\n");
  for (const auto& p : problems)
    std::fprintf(args.out, "directory: %s\n", Problem_text(*kd, p).c_str());
  return (wrong == 0 || repair) && problems.empty() ? 0 : 1;
}

}  // namespace kdtool
