// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_names.h"

namespace kdtool {
namespace {

// The bytes of the HEX words ("C3", "C30001"), every one read before any is written.
std::vector<uint8_t> Hex_bytes(const std::vector<std::string>& words) {
  std::vector<uint8_t> bytes;
  for (const std::string& word : words) {
    const bool hex = std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex || word.empty() || word.size() % 2 != 0)
      throw Usage_error("not bytes in hex (two digits each): " + word);
    for (size_t i = 0; i < word.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(word.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The offsets in the disk of count bytes from offset: of the disk, or with --block N of the
// block's records in order. Refuses bytes outside the disk or the block, a floppy's system
// area (never changed) and, unless the table is kept, the checksum table (recomputed).
std::vector<int32_t> Disk_offsets(const kd::Layout& layout, const Args& args, int32_t offset, size_t count) {
  const int block_size = layout.records_per_block * kd::Record_size;
  const int block = args.block.empty() ? -1 : Number_argument(args.block, "--block", layout.max_blok - 1);
  const int32_t room = block < 0 ? layout.image_size : block_size;
  if (offset + static_cast<int64_t>(count) > room)
    throw Failure(Count_text(count, "byte") + " at " + args.operands[1] + " go past the " +
                  (block < 0 ? "disk's end (" : "block's end (") + Bytes_text(room) + ")");
  std::vector<int32_t> offsets;
  for (int32_t at = offset; at < offset + static_cast<int32_t>(count); ++at)
    offsets.push_back(block < 0 ? at : layout.record_offset(block, at / kd::Record_size) + at % kd::Record_size);
  const bool keep = args.Has("--keep-checksums");
  for (int32_t at : offsets) {
    if (at < layout.system_size)
      throw Failure("the system area of a floppy (before " + Bytes_text(layout.system_size) + ") is never written");
    if (layout.checksums && !keep && at >= kd::Checksum_table)
      throw Failure("the bytes reach the checksum table, which poke recomputes (--keep-checksums writes them as given)");
  }
  return offsets;
}

}  // namespace

int Cmd_poke(const Args& args) {
  const std::vector<uint8_t> bytes = Hex_bytes({args.operands.begin() + 2, args.operands.end()});
  const int32_t offset = Number_argument(args.operands[1], "OFFSET", 0xFFFFFFF, Base::Hex);
  const bool keep = args.Has("--keep-checksums");
  Change_disk(args.operands[0], args, [&](Disk_image& image) {
    const std::vector<int32_t> offsets = Disk_offsets(*image.kd->layout, args, offset, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) image.kd->KD_image[offsets[i]] = bytes[i];
  }, keep ? Table::Keep : Table::Recompute);
  return 0;
}

}  // namespace kdtool
