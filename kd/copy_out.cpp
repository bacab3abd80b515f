#include "kd/copy_out.h"

#include <algorithm>

#include "kd/directory.h"

namespace kd {

int32_t Count_records(KD_state& kd, int slot) {
  Slot& cur = kd.Cur_entry();
  std::copy_n(kd.File_tab[slot].begin(), Extent_key_size, cur.begin());
  int32_t total = 0;
  for (int32_t at; (at = Poisk_file(kd, Cur_slot)) != 0; ++cur[EX_byte])
    total += kd.KD_image[at + RC_byte];
  return total;
}

int Copy_records(KD_state& kd, int32_t total, const Record_sink& sink, const Progress& progress) {
  Slot& cur = kd.Cur_entry();
  cur[EX_byte] = 0;
  for (int32_t i = 1; i <= total; ++cur[EX_byte]) {
    const int32_t at = Poisk_file(kd, Cur_slot);
    if (at == 0) return 1;
    std::copy_n(&kd.KD_image[at], Slot_size, cur.begin());
    std::copy_n(&kd.KD_image[at + Blocks_byte], Blocks_per_extent, kd.Cur_blocks.begin());
    for (int j = 1; j <= cur[RC_byte]; ++j, ++i) {
      const auto record = BlokToAdr(kd, j);
      if (!record) return 1;
      sink(&kd.KD_image[*record]);
      progress(i);
    }
  }
  return 0;
}

int Copy_out_file(KD_state& kd, int32_t total, const std::string& path, const Progress& progress,
                  Links links) {
  Host_writer writer(path, links);
  const int flag = Copy_records(
      kd, total, [&](const uint8_t* record) { writer.Write(record, Record_size); }, progress);
  writer.Commit();
  return flag;
}

}  // namespace kd
