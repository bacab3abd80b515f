// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/disk_map.h"
#include "kd/file_view.h"

namespace kdtool {
namespace {

// Bytes of the disk that dump shows in one go: a record of a block, or a whole area.
struct Piece {
  int32_t offset = 0;  // in the disk
  int32_t size = kd::Record_size;
  int record = -1;     // the disk's record number (block × records per block + record), or -1
};

struct Selection {
  std::string header;         // what the bytes are and who owns them
  std::string owner_json;     // the same for JSON: "\"owner\":...," or ""
  std::vector<Piece> pieces;  // in the order shown
};

std::string Hex_text(std::span<const uint8_t> bytes) {
  std::string hex;
  for (uint8_t byte : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", byte);
    hex += two;
  }
  return hex;
}

std::string Owner_text(const kd::KD_state& kd, const kd::Block_owner& owner, int block,
                       kd::Code_page page) {
  std::string names;
  for (int slot : kd::Claimants(kd, block)) names += (names.empty() ? "" : " and ") + Name_text(kd.File_tab[slot], page);
  switch (owner.use) {
    case kd::Block_use::Directory: return "the directory";
    case kd::Block_use::Free: return "free";
    case kd::Block_use::File: return names;
    case kd::Block_use::Files: return names + ", claimed twice";
    case kd::Block_use::Unlisted: break;
  }
  return "a file without a first extent";
}

std::string Owner_json(const kd::KD_state& kd, const kd::Block_owner& owner, int block) {
  static const char* const uses[] = {"directory", "free", "file", "files", "unlisted"};
  std::string slots;
  for (int slot : kd::Claimants(kd, block)) slots += (slots.empty() ? "" : ",") + std::to_string(slot);
  return "\"owner\":\"" + std::string(uses[static_cast<int>(owner.use)]) + "\",\"slots\":[" + slots + "],";
}

// The records of block b, in order, headed by who owns the block.
Selection Block_selection(const kd::KD_state& kd, int b, const std::string& what, kd::Code_page page) {
  const auto map = std::make_unique<kd::Disk_map>();
  kd::Map_blocks(kd, *map);
  const kd::Block_owner& owner = map->blocks[b];
  Selection selection{what + ", " + Owner_text(kd, owner, b, page), Owner_json(kd, owner, b), {}};
  const int per_block = kd.layout->records_per_block;
  for (int r = 0; r < per_block; ++r)
    selection.pieces.push_back({kd.layout->record_offset(b, r), kd::Record_size, b * per_block + r});
  return selection;
}

Selection Sector_selection(const kd::KD_state& kd, int s, kd::Code_page page) {
  const int per_block = kd.layout->records_per_block;
  Selection selection = Block_selection(
      kd, s / per_block,
      "sector " + std::to_string(s) + ", record " + std::to_string(s % per_block) + " of block " +
          std::to_string(s / per_block), page);
  selection.pieces = {selection.pieces[s % per_block]};
  return selection;
}

// The file's records in record order, as copy-out reads them; a Failure after them when one
// is missing.
Selection File_selection(kd::KD_state& kd, const std::string& name, kd::Code_page page,
                         bool& incomplete) {
  const std::vector<int> slots = Find_files(kd, name, page);
  if (slots.size() != 1) throw Failure(name + " names " + Count_text(slots.size(), "file") + ": dump shows one");
  std::map<int32_t, int> records;  // the record number at each offset
  const int per_block = kd.layout->records_per_block;
  for (int n = 0; n < kd.layout->max_blok * per_block; ++n) records[kd.layout->record_offset(n / per_block, n % per_block)] = n;
  Selection selection{Name_text(kd.File_tab[slots[0]], page), "", {}};
  const int32_t total = kd::Count_records(kd, slots[0]);
  incomplete = kd::Copy_records(kd, slots[0], total, [&](const uint8_t* record) {
    const auto offset = static_cast<int32_t>(record - kd.KD_image.data());
    selection.pieces.push_back({offset, kd::Record_size, records.at(offset)});
  }, [](int64_t) {}) != 0;
  selection.header += ", " + Count_text(selection.pieces.size(), "record");
  selection.owner_json = "\"owner\":\"file\",\"slots\":[" + std::to_string(slots[0]) + "],";
  return selection;
}

Selection Chosen_selection(kd::KD_state& kd, const Args& args, bool& incomplete) {
  const kd::Layout& layout = *kd.layout;
  if (!args.block.empty())
    return Block_selection(kd, Number_argument(args.block, "--block", layout.max_blok - 1), "block " + args.block, args.names);
  if (!args.sector.empty())
    return Sector_selection(kd, Number_argument(args.sector, "--sector", layout.max_blok * layout.records_per_block - 1), args.names);
  if (!args.file.empty()) return File_selection(kd, args.file, args.names, incomplete);
  if (args.Has("--system")) {
    if (layout.system_size == 0) throw Failure("a quasi-disk has no system area (--system is a floppy's)");
    return {"the system area, " + Bytes_text(layout.system_size), "", {{0, layout.system_size, -1}}};
  }
  return {"the whole disk, " + Bytes_text(layout.image_size), "", {{0, layout.image_size, -1}}};
}

// "sector 168 (block 21 record 0) at 3AF80: checksum 12 12, computed 12", a floppy's record
// without the checksums.
std::string Record_line(const kd::KD_state& kd, const Piece& piece) {
  const int per_block = kd.layout->records_per_block;
  char line[160];
  std::snprintf(line, sizeof line, "%s %d (block %d record %d) at %05X", kd.layout->checksums ? "sector" : "record",
                piece.record, piece.record / per_block, piece.record % per_block, static_cast<unsigned>(piece.offset));
  std::string text = line;
  if (kd.layout->checksums) {
    const uint8_t* entry = &kd.KD_image[kd::Checksum_table + 2 * piece.record];
    const uint8_t sum = kd::Sector_checksum(kd, piece.record);
    std::snprintf(line, sizeof line, ": checksum %02X %02X, computed %02X%s", entry[0], entry[1], sum,
                  entry[0] == sum && entry[1] == sum ? "" : " (wrong)");
    text += line;
  }
  return text + "\n";
}

std::string Dump_text(const kd::KD_state& kd, const Selection& selection, const std::string& name,
                      kd::Code_page page) {
  std::vector<uint8_t> bytes;
  for (const Piece& piece : selection.pieces)
    bytes.insert(bytes.end(), &kd.KD_image[piece.offset], &kd.KD_image[piece.offset] + piece.size);
  const std::string lines = Utf8(kd::View_bytes(bytes, page));
  std::string text = name + ": " + selection.header + "\n";
  size_t at = 0;  // in lines, 16 bytes each
  for (const Piece& piece : selection.pieces) {
    if (piece.record >= 0) text += Record_line(kd, piece);
    for (int32_t line = 0; line < piece.size; line += 16) {
      const size_t end = lines.find('\n', at) + 1;
      text += lines.substr(at, end - at);
      at = end;
    }
  }
  return text;
}

std::string Piece_json(const kd::KD_state& kd, const Piece& piece) {
  std::string json = "{\"offset\":" + std::to_string(piece.offset);
  if (piece.record >= 0) {
    const int per_block = kd.layout->records_per_block;
    json += ",\"record\":" + std::to_string(piece.record) + ",\"block\":" + std::to_string(piece.record / per_block);
    if (kd.layout->checksums) {
      const uint8_t* entry = &kd.KD_image[kd::Checksum_table + 2 * piece.record];
      json += ",\"checksum\":[" + std::to_string(entry[0]) + "," + std::to_string(entry[1]) +
              "],\"computed\":" + std::to_string(kd::Sector_checksum(kd, piece.record));
    }
  }
  return json + ",\"bytes\":\"" + Hex_text({&kd.KD_image[piece.offset], static_cast<size_t>(piece.size)}) + "\"}";
}

std::string Dump_json(const kd::KD_state& kd, const Selection& selection, const std::string& front) {
  std::string pieces;
  for (const Piece& piece : selection.pieces) pieces += (pieces.empty() ? "" : ",") + Piece_json(kd, piece);
  return "{" + front + "\"what\":" + Json_string(selection.header) + "," + selection.owner_json +
         "\"pieces\":[" + pieces + "]}\n";
}

}  // namespace

int Cmd_dump(const Args& args) {
  const int chosen = !args.block.empty() + !args.sector.empty() + !args.file.empty() + args.Has("--system");
  if (chosen > 1) throw Usage_error("dump shows one of --block, --sector, --file and --system");
  const auto lock = Lock_image(args.operands[0], kd::Lock_mode::Shared, args);
  const Disk_image image = Load_disk(args.operands[0], args);
  bool incomplete = false;
  const Selection selection = Chosen_selection(*image.kd, args, incomplete);
  const bool several = kd::Disk_count(image.file) > 1;
  const std::string text = args.Has("--json")
      ? Dump_json(*image.kd, selection, several ? "\"disk\":" + std::to_string(image.disk) + "," : "")
      : Dump_text(*image.kd, selection, image.Name(), args.names);
  std::fputs(text.c_str(), args.out);
  if (incomplete) throw Failure(args.file + ": an extent or a record is missing; the records before it are shown");
  return 0;
}

}  // namespace kdtool
