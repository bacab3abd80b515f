// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"
#include "kd/checksum.h"
#include "kd/host_file.h"
#include "kd/salvage.h"

namespace kdtool {
namespace {

// "a quasi-disk image", "a file of 4 quasi-disks", "a floppy of 80 cylinders".
std::string Shape_text(const kd::Salvage_plan& plan) {
  if (plan.layout->is_floppy)
    return "a floppy of " + std::to_string(plan.layout->image_size / 10240) + " cylinders";
  return plan.disks == 1 ? "a quasi-disk image"
                         : "a file of " + std::to_string(plan.disks) + " quasi-disks";
}

std::string Directory_text(kd::Directory_state state) {
  switch (state) {
    case kd::Directory_state::Found:
      return "found where the layout puts it";
    case kd::Directory_state::Not_found:
      return "not found where the layout puts it";
    case kd::Directory_state::Zero:
      return "none: all zero bytes, a disk never formatted";
    case kd::Directory_state::Added:
      break;
  }
  return "lost: it would lie in the bytes added";
}

// The sectors of the new image's disks whose checksums do not match, disk by disk, where
// the layout has a table; a disk never formatted has none to match.
std::string Checksums_text(const kd::Salvage_plan& plan, std::span<const uint8_t> image,
                           const std::string& out) {
  if (!plan.layout->checksums) return "";
  std::string text;
  for (int k = 1; k <= plan.disks; ++k) {
    if (plan.directories[k - 1] == kd::Directory_state::Zero) continue;
    const size_t size = plan.layout->image_size;
    const size_t wrong = kd::Wrong_sectors(*Scan_disk(image.subspan((k - 1) * size, size))).size();
    if (wrong == 0) continue;
    text += plan.disks == 1 ? "checksums: " : "disk " + std::to_string(k) + " checksums: ";
    text += Count_text(wrong, "sector") + " wrong; kdtool check " + out +
            " --repair rewrites the table\n";
  }
  return text;
}

// What salvage did, line by line, and what is left to check.
std::string Report(const kd::Salvage_plan& plan, std::span<const uint8_t> image, int64_t in_size,
                   const std::string& in, const std::string& out) {
  std::string text = in + ": " + Bytes_text(in_size) + "; " + out + ": " + Shape_text(plan) + ", " +
                     Bytes_text(plan.Size()) + "\n";
  if (plan.header > 0) text += "skipped a header of " + Bytes_text(plan.header) + "\n";
  if (plan.cut > 0) text += "cut " + Bytes_text(plan.cut) + " at the end\n";
  if (plan.added > 0) text += "added " + Bytes_text(plan.added) + " of 0xE5\n";
  for (int k = 1; k <= plan.disks; ++k)
    text += (plan.disks == 1 ? "" : "disk " + std::to_string(k) + " ") +
            "directory: " + Directory_text(plan.directories[k - 1]) + "\n";
  return text + Checksums_text(plan, image, out) + "kdtool check " + out + " tells the rest\n";
}

}  // namespace

int Cmd_salvage(const Args& args) {
  const std::string& in = args.operands[0];
  const std::string& out = args.operands[1];
  const auto in_file = kd::Identity_of(in), out_file = kd::Identity_of(out);
  if (in_file && out_file && in_file->Same_file(*out_file))
    throw Failure(out + " is " + in + ": salvage never writes the file it reads");
  std::vector<uint8_t> bytes;
  {
    const auto lock = Lock_image(in, kd::Lock_mode::Shared, args);
    bytes = kd::Read_host_file(in);
  }
  const kd::Salvage_plan plan =
      kd::Plan_salvage(bytes, args.floppy == 0 ? std::nullopt : std::optional<int>(args.floppy));
  if (plan.Changes_nothing())
    throw Failure(in + " is " + Shape_text(plan) + " already (" + Bytes_text(plan.Size()) +
                  "): kdtool check " + in + " tells what is wrong with it");
  const std::vector<uint8_t> image = kd::Apply_salvage(bytes, plan);
  Create_image_file(out, image, args);
  std::fputs(Report(plan, image, static_cast<int64_t>(bytes.size()), in, out).c_str(), args.out);
  return 0;
}

}  // namespace kdtool
