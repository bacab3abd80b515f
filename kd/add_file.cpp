// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/add_file.h"

#include <algorithm>
#include <cstring>

#include "kd/directory.h"
#include "kd/host_file.h"

namespace kd {
namespace {

// Builds a file in the image out of 128-byte records. The extent in progress lives in Cur_entry
// and Cur_blocks and reaches the directory only when another record follows a full one or the file
// ends. Copy_host_file drives the work: Zap_buf stores each record in the place Add_blok_v_kat
// makes for it, and Zap_dir closes the file. Add_host_file and Add_file_bytes put the space check
// before it and the refresh after it, which rebuilds the block map and the free counts from the
// directory.
void Write_extent(KD_state& kd, int32_t at) {
  std::copy(kd.Cur_entry().begin(), kd.Cur_entry().end(), &kd.KD_image[at]);
  std::copy(kd.Cur_blocks.begin(), kd.Cur_blocks.end(), &kd.KD_image[at + Blocks_byte]);
}

void Next_extent(KD_state& kd) {
  uint8_t* cur = kd.Cur_entry().data();
  Set_extent_number(*kd.layout, cur, Extent_number(*kd.layout, cur) + 1);
}

}  // namespace

Add_outcome Check_space(const KD_state& kd, int64_t size) {
  Add_outcome check = Add_outcome::Ok;
  if (static_cast<int64_t>(kd.Free_K) * 1024 < size) check = Add_outcome::No_space;
  if (kd.Free_dir < (size >> 14) + 1) check = Add_outcome::No_dir_space;
  return check;
}

int Add_blok_v_kat(KD_state& kd) {
  Slot& cur = kd.Cur_entry();
  // A full extent is written only when one more record arrives, so a file of exactly 128 records
  // leaves its full extent to Zap_dir.
  if (cur[RC_byte] == Records_per_extent) {
    const int32_t at = Poisk_v_kat(kd);
    if (at == 0) return 1;
    Write_extent(kd, at);
    Next_extent(kd);
    cur[RC_byte] = 0;
    kd.Cur_blocks.fill(0);
  }
  const int records_per_block = kd.layout->records_per_block;
  // RC counts the records already placed, so a multiple means the last block is full or none is
  // taken yet: with 16 records to a block, RC 32 puts a new block at place 2 of the list.
  if (cur[RC_byte] % records_per_block == 0) {
    int b = 2;
    while (b < kd.Max_blok && kd.Blok_map[b] == 1) ++b;
    if (b >= kd.Max_blok) return 1;
    Set_block_number(*kd.layout, kd.Cur_blocks.data(), cur[RC_byte] / records_per_block, b);
    kd.Blok_map[b] = 1;
  }
  ++cur[RC_byte];
  return 0;
}

int Zap_buf(KD_state& kd) {
  if (Add_blok_v_kat(kd) != 0) return 1;
  // RC has just been raised, so it is this record's number in the extent, counted from 1.
  const auto at = BlokToAdr(kd, kd.Cur_entry()[RC_byte]);
  std::copy(kd.Rec_buf.begin(), kd.Rec_buf.end(), &kd.KD_image[*at]);
  return 0;
}

int Zap_dir(KD_state& kd) {
  Slot& cur = kd.Cur_entry();
  int32_t at = Poisk_v_kat(kd);
  if (at == 0) return 1;
  Write_extent(kd, at);
  Next_extent(kd);
  kd.Cur_blocks.fill(0);
  int result = 0;
  // Next_extent leaves RC alone, so it still tells whether the extent just written was full: 128
  // records give extent 0 with RC 128, then extent 1 with RC 0.
  if (cur[RC_byte] == Records_per_extent) {
    at = Poisk_v_kat(kd);
    if (at == 0) {
      result = 1;
    } else {
      cur[RC_byte] = 0;
      Write_extent(kd, at);
    }
  }
  cur[RC_byte] = 0;
  Set_extent_number(*kd.layout, cur.data(), 0);
  return result;
}

int Copy_host_file(KD_state& kd, const Byte_source& source, int64_t size,
                   const Progress& progress) {
  int flag = 0;
  Mark_claimed_blocks(kd);  // Add_blok_v_kat takes the lowest block Blok_map leaves free
  try {
    int64_t done = 0;
    while (done < size && flag == 0) {
      const auto n = static_cast<size_t>(std::min<int64_t>(Record_size, size - done));
      source(kd.Rec_buf.data(), n);
      done += static_cast<int64_t>(n);
      if (n < Record_size) {
        std::fill(kd.Rec_buf.begin() + static_cast<std::ptrdiff_t>(n), kd.Rec_buf.end(), 0);
        flag = Zap_buf(kd);
      } else {
        flag = Zap_buf(kd);
        progress(done);
      }
    }
  } catch (...) {
    Del_file_kd(kd, Cur_slot);
    Refresh_after_change(kd);
    throw;
  }
  if (flag == 0) flag = Zap_dir(kd);
  if (flag != 0) Del_file_kd(kd, Cur_slot);
  return flag;
}

}  // namespace kd

namespace kd {

Add_outcome Add_host_file(KD_state& kd, const Slot& key, const std::string& path,
                          const Progress& copy_starting, const Progress& progress) {
  kd.Cur_entry() = key;  // where the historical routines read the name
  kd.Cur_blocks.fill(0);  // a copy-out leaves its last extent's blocks there
  Host_reader reader(path);
  const int64_t size = reader.Size();
  const Add_outcome check = Check_space(kd, size);
  if (check != Add_outcome::Ok) {
    reader.Close();
    Refresh_after_change(kd);
    return check;
  }
  copy_starting(size);
  auto source = [&](uint8_t* buffer, size_t n) { reader.Read_exact(buffer, n); };
  const int flag = Copy_host_file(kd, source, size, progress);
  try {
    reader.Close();
  } catch (const Host_error&) {
    Del_file_kd(kd, Cur_slot);  // a file whose reading did not end cleanly is not kept
    Refresh_after_change(kd);
    throw;
  }
  Refresh_after_change(kd);
  return flag == 0 ? Add_outcome::Ok : Add_outcome::Write_failed;
}

Add_outcome Add_file_bytes(KD_state& kd, const Slot& key, const std::vector<uint8_t>& bytes,
                           const Progress& progress) {
  // The record count and extent number start from the key's own bytes, so these must be zero.
  kd.Cur_entry() = key;
  kd.Cur_blocks.fill(0);  // a copy-out leaves its last extent's blocks there
  const auto size = static_cast<int64_t>(bytes.size());
  Add_outcome outcome = Check_space(kd, size);
  if (outcome == Add_outcome::Ok) {
    size_t at = 0;
    const auto source = [&](uint8_t* buffer, size_t n) {
      std::memcpy(buffer, bytes.data() + at, n);
      at += n;
    };
    if (Copy_host_file(kd, source, size, progress) != 0) outcome = Add_outcome::Write_failed;
  }
  Refresh_after_change(kd);
  return outcome;
}

bool Name_taken(KD_state& kd, const Slot& key) {
  kd.Cur_entry() = key;
  return Poisk_fn(kd, Cur_slot) != 0;
}

void Remove_name(KD_state& kd, const Slot& key) {
  kd.Cur_entry() = key;
  Del_file_kd(kd, Cur_slot);
  // Del_file_kd leaves Free_K and Free_dir as they were, and Check_space reads them. The checksums
  // and KD_changed wait for the refresh that ends an add.
  Read_dir_kd(kd);
}

Room Room_for(const Layout& layout, const std::vector<File_copy>& files) {
  Room room;
  for (const File_copy& file : files) {
    const auto records = static_cast<uint32_t>((file.records.size() + Record_size - 1) / Record_size);
    room.k += Size_k(layout, records);
    room.entries += static_cast<int32_t>(std::max<uint32_t>(1, (records + Records_per_extent - 1) / Records_per_extent));
  }
  return room;
}

Add_outcome Add_copies(KD_state& kd, std::vector<File_copy> files, Slot* failed) {
  // Each add takes the first free entry and the lowest free blocks, so the order of adding decides
  // where the files land.
  std::sort(files.begin(), files.end(), [](const File_copy& a, const File_copy& b) {
    return std::lexicographical_compare(a.key.begin(), a.key.begin() + File_key_size, b.key.begin(),
                                        b.key.begin() + File_key_size);
  });
  for (const File_copy& file : files) {
    if (Name_taken(kd, file.key)) Remove_name(kd, file.key);
    const Add_outcome outcome = Add_file_bytes(kd, file.key, file.records, [](int64_t) {});
    if (outcome != Add_outcome::Ok) {
      if (failed) *failed = file.key;
      return outcome;
    }
  }
  return Add_outcome::Ok;
}

}  // namespace kd
