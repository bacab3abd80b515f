// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/salvage.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace kd {
namespace {

constexpr int64_t Cylinder_size = 10240;  // two sides of five sectors of 1,024 bytes
constexpr int64_t Header_size = Record_size;

const Layout& Floppy_of(int cylinders) {
  const Layout* layout = Layout_of_size(cylinders * Cylinder_size);
  if (layout == nullptr || !layout->is_floppy)
    throw std::invalid_argument("a floppy has 80 or 82 cylinders, not " +
                                std::to_string(cylinders));
  return *layout;
}

// The layout and disks of the image size nearest to size; of candidates as good, the first
// in this order.
Salvage_plan Nearest_image(int64_t size, std::optional<int> floppy_cylinders) {
  if (floppy_cylinders) return {.layout = &Floppy_of(*floppy_cylinders), .disks = 1};
  std::vector<Salvage_plan> shapes;
  for (int k = 1; k <= Max_disks; ++k) shapes.push_back({.layout = &Quasi_disk, .disks = k});
  for (const Layout* floppy : {&Floppy_80, &Floppy_82})
    shapes.push_back({.layout = floppy, .disks = 1});
  const auto distance = [size](const Salvage_plan& s) { return std::abs(size - s.Size()); };
  return *std::min_element(shapes.begin(), shapes.end(),
                           [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
}

bool Printable(uint8_t b) { return (b & 0x7F) >= 0x20 && (b & 0x7F) < 0x7F; }

// The extents that the disk's data blocks can fill.
int Extents_of(const Layout& layout) {
  return ((layout.max_blok - 2) * layout.records_per_block + Records_per_extent - 1) /
         Records_per_extent;
}

// Whether an entry is sound, by the rule above Directory_state.
bool Sound_entry(const Layout& layout, const uint8_t* entry) {
  if (entry[User_byte] == Free_mark) return true;
  if (!Entry_in_use(entry) || !std::all_of(entry + Name_byte, entry + EX_byte, Printable))
    return false;
  if (Extent_number(layout, entry) >= Extents_of(layout) || entry[RC_byte] > Records_per_extent)
    return false;
  for (int k = 0; k < Blocks_in_extent(layout); ++k) {
    const int b = Block_number(layout, entry + Blocks_byte, k);
    if (b != 0 && (b < 2 || b >= layout.max_blok)) return false;
  }
  return true;
}

// Disk k (from 0) of the plan as in holds it: short, or empty, where bytes are to be added.
std::span<const uint8_t> Disk_bytes(std::span<const uint8_t> in, const Salvage_plan& plan, int k) {
  const auto kept = in.subspan(plan.header, in.size() - plan.header - plan.cut);
  const size_t size = plan.layout->image_size, at = size * k;
  return at < kept.size() ? kept.subspan(at, std::min(size, kept.size() - at)) : kept.last(0);
}

struct Directory_look {
  Directory_state state;
  int sound;  // entries; 0 for a directory not whole in the file
};

Directory_look Look_at(const Layout& layout, std::span<const uint8_t> disk) {
  for (int e = 0; e < layout.dir_entries; ++e)
    if (static_cast<size_t>(layout.entry_offset(e)) + Entry_size > disk.size())
      return {Directory_state::Added, 0};
  int sound = 0;
  bool zero = true;
  for (int e = 0; e < layout.dir_entries; ++e) {
    const uint8_t* entry = disk.data() + layout.entry_offset(e);
    sound += Sound_entry(layout, entry);
    zero = zero && std::all_of(entry, entry + Entry_size, [](uint8_t b) { return b == 0; });
  }
  if (zero) return {Directory_state::Zero, 0};
  const bool found = 4 * sound >= 3 * layout.dir_entries;
  return {found ? Directory_state::Found : Directory_state::Not_found, sound};
}

// The plan of shape with header skipped, and the sound entries of its directories.
std::pair<Salvage_plan, int> Plan_at(std::span<const uint8_t> in, Salvage_plan plan,
                                     int64_t header) {
  plan.header = header;
  const int64_t body = static_cast<int64_t>(in.size()) - header;
  plan.cut = std::max<int64_t>(0, body - plan.Size());
  plan.added = std::max<int64_t>(0, plan.Size() - body);
  int sound = 0;
  for (int k = 0; k < plan.disks; ++k) {
    const Directory_look look = Look_at(*plan.layout, Disk_bytes(in, plan, k));
    plan.directories.push_back(look.state);
    sound += look.sound;
  }
  return {plan, sound};
}

// Every directory found, or a disk never formatted, and at least one found.
bool All_found(const Salvage_plan& plan) {
  const auto& d = plan.directories;
  return std::count(d.begin(), d.end(), Directory_state::Found) > 0 &&
         std::all_of(d.begin(), d.end(), [](Directory_state s) {
           return s == Directory_state::Found || s == Directory_state::Zero;
         });
}

}  // namespace

Salvage_plan Plan_salvage(std::span<const uint8_t> in, std::optional<int> floppy_cylinders) {
  const Salvage_plan shape = Nearest_image(static_cast<int64_t>(in.size()), floppy_cylinders);
  const auto [plan, sound] = Plan_at(in, shape, 0);
  if (static_cast<int64_t>(in.size()) != shape.Size() + Header_size) return plan;
  // A directory moved by one record still reads mostly as one (a quasi-disk's keeps 60 of
  // its 64 entries): the start and the image after a header are told apart by soundness.
  const auto [after, sound_after] = Plan_at(in, shape, Header_size);
  return All_found(after) && sound_after > sound ? after : plan;
}

std::vector<uint8_t> Apply_salvage(std::span<const uint8_t> in, const Salvage_plan& plan) {
  const auto size = static_cast<int64_t>(in.size());
  if (plan.header + plan.cut > size || size - plan.header - plan.cut + plan.added != plan.Size())
    throw std::invalid_argument("the salvage plan is for a file of another size");
  std::vector<uint8_t> out(in.begin() + plan.header, in.end() - plan.cut);
  out.resize(static_cast<size_t>(plan.Size()), Free_mark);
  return out;
}

}  // namespace kd
