// Any image through the scan, the checksum pass, copy-out of every listed file, rename and
// delete of each, and the addition of a small file; the invariants are checked after each.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "kd/add_file.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/file_ops.h"

namespace {

using namespace kd;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Counting stops at the first empty slot, so the result covers every file only while the scan
// keeps the listed ones ahead of the blanks.
int Listed_files(const KD_state& kd) {
  int files = 0;
  while (files < Dir_entries && !Slot_is_empty(kd, files)) ++files;
  return files;
}

void Check_scan(const KD_state& kd) {
  Require(kd.Free_dir >= 0 && kd.Free_dir <= Dir_entries);
  for (int l = 0; l < Listed_files(kd); ++l) Require(kd.File_tab[l][User_byte] < 16);
}

void Check_changed(KD_state& kd) {
  Check_scan(kd);
  Require(KS_kd(kd) == 0);
}

void Copy_out_each(KD_state& kd) {
  const uint8_t* first = kd.KD_image.data();
  // The last address at which a whole record still fits; a record starting exactly there is
  // accepted.
  const uint8_t* last = first + Image_size - Record_size;
  for (int l = 0; l < Listed_files(kd); ++l) {
    const int32_t total = Count_records(kd, l);
    Copy_records(kd, total, [&](const uint8_t* r) { Require(r >= first && r <= last); }, [](int64_t) {});
  }
}

void Rename_and_delete_each(KD_state& kd) {
  // The keys are copied before anything changes, since a rename or delete can move the slots; each
  // key is then looked up afresh.
  std::vector<Slot> keys;
  for (int l = 0; l < Listed_files(kd); ++l) keys.push_back(kd.File_tab[l]);
  for (Slot key : keys) {
    int slot = Listed_slot(kd, key);
    if (slot < 0) continue;  // a duplicate went with an earlier one
    kd.Cur_entry() = key;
    // Only the user number changes, going round from 15 to 0.
    kd.Cur_entry()[User_byte] = static_cast<uint8_t>((key[User_byte] + 1) % 16);
    if (Rename_file(kd, slot)) {
      Check_changed(kd);
      // The delete below has to look for the entry under its new user; after a refused rename the
      // old key still holds.
      key = kd.Cur_entry();
    }
    slot = Listed_slot(kd, key);
    if (slot < 0) continue;
    Delete_file(kd, slot);
    Check_changed(kd);
  }
}

void Add_small_file(KD_state& kd, const uint8_t* data, size_t size) {
  kd.Cur_entry().fill(' ');
  kd.Cur_entry()[User_byte] = 0;
  kd.Cur_entry()[EX_byte] = kd.Cur_entry()[13] = kd.Cur_entry()[14] = kd.Cur_entry()[RC_byte] = 0;
  std::copy_n("FUZZ", 4, kd.Cur_entry().begin() + Name_byte);
  kd.Cur_blocks.fill(0);
  const size_t n = std::min<size_t>(size, 3000);
  if (Poisk_fn(kd, Cur_slot) == 0 && Check_space(kd, static_cast<int64_t>(n)) == Add_outcome::Ok) {
    size_t pos = 0;
    auto source = [&](uint8_t* buffer, size_t count) {
      // pos carries over between calls, so the reads stay inside the input as long as no more than
      // n bytes are asked for in total.
      std::copy_n(data + pos, count, buffer);
      pos += count;
    };
    Copy_host_file(kd, source, static_cast<int64_t>(n), [](int64_t) {});
  }
  Refresh_after_change(kd);
  Check_changed(kd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto kd = std::make_unique<KD_state>();
  fuzz::Image_from_input(*kd, data, size);
  Read_dir_kd(*kd);
  Check_scan(*kd);
  KS_kd(*kd);
  // An arbitrary image may well fail the first pass, so that result is ignored; the second must
  // find nothing left to correct.
  Require(KS_kd(*kd) == 0);
  Copy_out_each(*kd);
  // Adding comes before the deletions, so the new file meets the image as the input left it and is
  // then renamed and deleted like the others.
  Add_small_file(*kd, data, size);
  Rename_and_delete_each(*kd);
  return 0;
}
