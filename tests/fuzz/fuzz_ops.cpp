// SPDX-License-Identifier: GPL-3.0-or-later
// Any image, as a quasi-disk and as a floppy, through a few operations that the input's last bytes choose (copy out, rename,
// delete, add), each on a listed file the input picks, then the undelete of every whole
// deleted file and the directory's repair; after each change the listing must be sound, a
// second repair plan must find nothing to apply, and after the last the checksum table right.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "kd/add_file.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/deleted.h"
#include "kd/dir_repair.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"

namespace {

using namespace kd;

constexpr size_t Max_operations = 8;

using fuzz::Require;

int Listed(const KD_state& kd) {
  int n = 0;
  while (n < kd.layout->dir_entries && Slot_is_listed(kd, n)) ++n;
  return n;
}

// After each change: a sound listing (the listed files first, the other slots blank), and
// the image marked changed. The checksum table is checked once, after the last operation (a
// full pass per change would halve the speed).
void Check_changed(const KD_state& kd) {
  Require(kd.Free_dir >= 0 && kd.Free_dir <= kd.layout->dir_entries);
  for (int l = Listed(kd); l < kd.layout->dir_entries; ++l) Require(kd.File_tab[l][User_byte] == Free_mark);
  Require(kd.KD_changed == 1);
}

void Copy_out(KD_state& kd, int slot) {
  const uint8_t* first = kd.KD_image.data();
  const uint8_t* last = first + kd.KD_image.size() - Record_size;
  Copy_records(
      kd, slot, Count_records(kd, slot), [&](const uint8_t* r) { Require(r >= first && r <= last); },
      [](int64_t) {});
}

void Rename(KD_state& kd, int slot, uint8_t choice) {
  Slot key = kd.File_tab[slot];
  key[User_byte] = choice % 16;
  key[Name_byte] = static_cast<uint8_t>('A' + choice % 26);
  if (Rename_file(kd, slot, key)) Check_changed(kd);
}

void Add(KD_state& kd, uint8_t choice, const uint8_t* data, size_t size) {
  kd.Cur_entry().fill(' ');
  kd.Cur_entry()[User_byte] = choice % 16;
  kd.Cur_entry()[EX_byte] = kd.Cur_entry()[13] = kd.Cur_entry()[14] = kd.Cur_entry()[RC_byte] = 0;
  kd.Cur_entry()[Name_byte] = static_cast<uint8_t>('A' + choice % 26);
  kd.Cur_blocks.fill(0);
  if (Poisk_fn(kd, Cur_slot) != 0) return;
  // Up to 32 K, so that a file of several extents is written now and then.
  const std::vector<uint8_t> bytes(data, data + std::min<size_t>(size, choice * 128u));
  Add_file_bytes(kd, kd.Cur_entry(), bytes, [](int64_t) {});  // ends with the rescan
  Check_changed(kd);
}

// Brings back every deleted file that undelete would take, under user: each one listed after.
void Undelete_whole(KD_state& kd, uint8_t user) {
  const std::vector<Deleted_file> files = Deleted_files(kd);
  const std::vector<Undelete_refusal> refusals = Undelete_refusals(kd, files, user, false);
  std::vector<Deleted_file> whole;
  for (size_t i = 0; i < files.size(); ++i) {
    for (int e : files[i].entries) Require(e >= 0 && e < kd.layout->dir_entries);
    for (int b : files[i].blocks) Require(b >= 2 && b < kd.layout->max_blok);
    if (refusals[i] == Undelete_refusal::None) whole.push_back(files[i]);
  }
  if (whole.empty()) return;
  Undelete(kd, whole, user);
  Check_changed(kd);
  for (const Deleted_file& file : whole) {
    Slot key{};
    key[User_byte] = user;
    std::copy(file.name.begin(), file.name.end(), key.begin() + Name_byte);
    Require(Listed_slot(kd, key) >= 0);
  }
}

// The directory's repair as check --repair-dir makes it: after it, nothing left to apply.
void Repair_directory(KD_state& kd) {
  const std::vector<Repair> plan = Plan_repairs(kd, {});
  for (const Repair& repair : plan)
    for (const Entry_change& change : repair.changes) Require(change.entry >= 0 && change.entry < kd.layout->dir_entries);
  if (!Apply_repairs(kd, plan)) return;
  Check_changed(kd);
  for (const Repair& repair : Plan_repairs(kd, {})) Require(!repair.Applied());
}

void Run_operations(KD_state& kd, const uint8_t* data, size_t size) {
  fuzz::Image_from_input(kd, data, size);
  Read_dir_kd(kd);
  kd.KD_changed = 0;
  const size_t operations = std::min(size, Max_operations);
  for (size_t i = size - operations; i < size; ++i) {
    const uint8_t op = data[i];
    const int files = Listed(kd);
    const int slot = files > 0 ? (op >> 2) % files : -1;
    switch (op & 3) {
      case 0:
        if (slot >= 0) Copy_out(kd, slot);
        break;
      case 1:
        if (slot >= 0) Rename(kd, slot, op);
        break;
      case 2:
        if (slot >= 0) Delete_file(kd, slot), Check_changed(kd);
        break;
      default:
        Add(kd, op, data, size);
    }
  }
  if (size > 0) Undelete_whole(kd, data[size - 1] % 16);
  Repair_directory(kd);
  if (kd.KD_changed) Require(KS_kd(kd) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::On_both_layouts([&](KD_state& kd) { Run_operations(kd, data, size); });
  return 0;
}
