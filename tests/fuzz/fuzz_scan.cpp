// SPDX-License-Identifier: GPL-3.0-or-later
// Any image, as a quasi-disk and as a floppy, through what every command does first and
// fast: the scan, the checksum pass, the directory check, the disk map, and the copy-out of
// one file that the input chooses. The invariants are checked after each.
#include <memory>

#include "fuzz_input.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/dir_check.h"
#include "kd/directory.h"
#include "kd/disk_map.h"

namespace {

using namespace kd;
using fuzz::Require;

// The listing's own invariants; what its names read as is the names target's.
void Check_listing(const KD_state& kd) {
  Require(kd.Free_dir >= 0 && kd.Free_dir <= kd.layout->dir_entries);
  for (int l = 0; l < kd.layout->dir_entries; ++l)
    Require(Slot_is_listed(kd, l) ? !kd.Tab_fn[l].empty() : l > 0 || kd.Tab_fn[0] == No_files_text);
}

void Scan(KD_state& kd, const uint8_t* data, size_t size) {
  Read_dir_kd(kd);
  Check_listing(kd);
  const int entries = kd.layout->dir_entries;
  for (const Dir_problem& p : Check_directory(kd)) Require(p.entry >= 0 && p.entry < entries);
  Disk_map map;
  Map_blocks(kd, map);
  for (int b = 0; b < map.count; ++b)
    Require(map.blocks[b].use != Block_use::File || Slot_is_listed(kd, map.blocks[b].slot));
  KS_kd(kd);
  Require(KS_kd(kd) == 0);

  const int slot = size > 0 ? data[size - 1] % entries : 0;
  if (!Slot_is_listed(kd, slot)) return;
  const uint8_t* first = kd.KD_image.data();
  const uint8_t* last = first + kd.KD_image.size() - Record_size;
  int32_t handed = 0;
  const int32_t total = Count_records(kd, slot);
  const int flag = Copy_records(
      kd, slot, total, [&](const uint8_t* r) { Require(r >= first && r <= last), ++handed; },
      [](int64_t) {});
  Require(handed <= total && (flag == 1 || handed == total));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Reused_states states;
  states.On_both_layouts(data, size, [&](KD_state& kd) { Scan(kd, data, size); });
  return 0;
}
