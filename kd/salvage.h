// SPDX-License-Identifier: GPL-3.0-or-later
// Salvage of a file of a size no image has, as downloads come: cut or padded at its end to
// the nearest image's size, or an image taken from after a header that a tool wrote before
// it. A plan first, to be printed; its bytes only when asked for.
// No historical names: all ours.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kd/kd_state.h"

namespace kd {

// What lies where a disk's layout puts its directory. An entry is sound when it is free
// (user byte 0xE5, whatever a deletion left in the rest) or in use (user 0..15) with a name
// and extension of printable bytes (0x20..0x7E, bit 7, an attribute, set aside), an extent
// number the disk has room for, a record count of at most 128 and every block number 0
// (none) or a data block of the layout. A directory is found when at least three quarters
// of its entries are sound: damage leaves most of a directory so, while data, random bytes
// or a checksum table give hardly a sound entry. A blank directory, all 0xE5, is found.
enum class Directory_state {
  Found,
  Not_found,
  Zero,   // all zero bytes: a disk never formatted, as files of several disks hold
  Added,  // part or all of it in the bytes of 0xE5 added: the file lost its directory
};

struct Salvage_plan {
  const Layout* layout;                        // of the new image's disks
  int disks;                                   // 1 to Max_disks of the quasi-disk; 1 of a floppy
  int64_t header = 0;                          // bytes skipped at the start
  int64_t cut = 0;                             // bytes cut at the end
  int64_t added = 0;                           // bytes of 0xE5 added at the end
  std::vector<Directory_state> directories{};  // disk by disk

  int64_t Size() const { return int64_t{layout->image_size} * disks; }
  bool Changes_nothing() const { return header == 0 && cut == 0 && added == 0; }
};

// The plan that makes an image of in: the nearest size of one (a quasi-disk or a file of
// 2 to Max_disks of them; a floppy where its size is nearer; with floppy_cylinders, 80 or
// 82, that floppy alone), reached by cutting or adding 0xE5 bytes at the end; on a tie the
// quasi-disks, then the smaller size. A file one record (128 bytes) longer than an image is
// taken from after its first record instead when the directories found there are sounder
// than at its start. std::invalid_argument for another number of cylinders.
Salvage_plan Plan_salvage(std::span<const uint8_t> in, std::optional<int> floppy_cylinders = {});

// The new image's bytes: in with the plan's header and cut left out and its bytes added.
// std::invalid_argument when the plan was made for a file of another size.
std::vector<uint8_t> Apply_salvage(std::span<const uint8_t> in, const Salvage_plan& plan);

}  // namespace kd
