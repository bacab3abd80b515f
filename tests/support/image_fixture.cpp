// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/image_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/host_temp.h"
#include "kd/rename_delete.h"

namespace kd::test {

// Builds disk images in memory and moves files in and out of them through the core's own
// functions. Put_entry writes raw directory bytes and leaves the tables derived from them alone,
// so a caller that needs those tables runs Read_dir_kd afterwards, as Disk_with_every_owner and
// Leave_free_entries do. Add_bytes and Copy_out_bytes are a pair: what one stores, the other
// returns in whole records. The remaining helpers handle real files in a temporary folder.
std::unique_ptr<KD_state> Blank_state(const Layout& layout) {
  auto kd = std::make_unique<KD_state>(layout);
  std::fill(kd->KD_image.begin(), kd->KD_image.end(), Free_mark);
  Clear_KD(*kd);
  // Reset last, so that a test finding it set knows its own operation did it.
  kd->KD_changed = 0;
  return kd;
}

Slot Key(uint8_t user, const std::string& name, const std::string& ext) {
  Slot s{};
  s[User_byte] = user;
  std::fill(s.begin() + Name_byte, s.begin() + EX_byte, ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), s.begin() + Name_byte);
  std::copy_n(ext.begin(), std::min<size_t>(ext.size(), 3), s.begin() + Ext_byte);
  return s;
}

void Put_entry(KD_state& kd, int e, uint8_t user, const std::string& name, const std::string& ext,
               uint8_t ex, uint8_t rc, std::initializer_list<int> blocks) {
  const Slot key = Key(user, name, ext);
  uint8_t* entry = kd.Entry(e);
  // Zeros first, so that block places beyond the given list read as unused.
  std::fill_n(entry, Entry_size, 0);
  std::copy_n(key.begin(), EX_byte, entry);
  entry[EX_byte] = ex;
  entry[RC_byte] = rc;
  int k = 0;
  for (int block : blocks) Set_block_number(*kd.layout, entry + Blocks_byte, k++, block);
}

std::unique_ptr<KD_state> Disk_with_every_owner(const Layout& layout) {
  auto kd = Blank_state(layout);
  const int per_extent = Blocks_in_extent(layout);
  // With 16 blocks per extent, A owns 2 to 18, blocks 19 and 20 stay free, B owns 21 and 22, C
  // claims 22 again and D sits at 30.
  const int a_last = 2 + per_extent;  // extent 0 full, extent 1 one block
  Put_entry(*kd, 0, 0, "A", "COM", 0, 128, {});
  for (int k = 0; k < per_extent; ++k) Set_block_number(layout, kd->Entry(0) + Blocks_byte, k, 2 + k);
  Put_entry(*kd, 1, 0, "A", "COM", 1, 8, {a_last});
  Put_entry(*kd, 2, 0, "B", "TXT", 0, 16, {a_last + 3, a_last + 4});
  Put_entry(*kd, 3, 0, "C", "TXT", 0, 8, {a_last + 4, layout.max_blok + 10});
  Put_entry(*kd, 4, 0, "D", "DAT", 1, 8, {a_last + 12});
  if (layout.checksums) {
    // The checksums are brought up to date before the byte is flipped; in the other order the
    // damage would be repaired.
    KS_kd(*kd);
    kd->KD_image[layout.record_offset(a_last + 3, 2)] ^= 0x55;
  }
  Read_dir_kd(*kd);
  return kd;
}

int32_t Record_offset(int block, int record) { return Sector_offset(8 * block + record); }

void Fill_record(KD_state& kd, int block, int record, uint8_t value) {
  std::fill_n(&kd.KD_image[Record_offset(block, record)], Record_size, value);
}

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> bytes(n);
  unsigned x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    // Unsigned arithmetic wraps by definition, so the pattern repeats exactly. The byte comes from
    // the higher bits because the low bits of such a generator cycle quickly.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

Add_outcome Add_bytes(KD_state& kd, const std::string& name, const std::string& ext,
                      const std::vector<uint8_t>& bytes, uint8_t user) {
  // Get_fn clears the block list in the name step, which is skipped here.
  kd.Cur_blocks.fill(0);
  return Add_file_bytes(kd, Key(user, name, ext), bytes, [](int64_t) {});
}

std::optional<std::vector<uint8_t>> Copy_out_bytes(KD_state& kd, int slot) {
  const int32_t total = Count_records(kd, slot);
  // An empty file ends here too, so callers cannot tell it from a failed copy.
  if (total < 1) return std::nullopt;
  std::vector<uint8_t> out;
  auto sink = [&](const uint8_t* record) { out.insert(out.end(), record, record + Record_size); };
  if (Copy_records(kd, slot, total, sink, [](int64_t) {}) != 0) return std::nullopt;
  return out;
}

void Leave_free_entries(KD_state& kd, int left) {
  int free = 0;
  for (int e = 0; e < Dir_entries; ++e) free += kd.KD_image[Entry_offset(e)] == Free_mark;
  for (int e = Dir_entries - 1; e >= 0 && free > left; --e) {
    if (kd.KD_image[Entry_offset(e)] != Free_mark) continue;
    // The entry number makes each name distinct, so that the entries are not taken for extents of
    // one file. With no blocks they use up no disk space.
    Put_entry(kd, e, 15, "FILL" + std::to_string(e), "", 0, 0);
    --free;
  }
  Read_dir_kd(kd);
}

Temp_dir::Temp_dir() {
#ifdef _WIN32
  // No mkdtemp: random names until one is new.
  do root_ = std::filesystem::temp_directory_path() / ("kvasar-test-" + Random_suffix());
  while (!std::filesystem::create_directory(root_));
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "kvasar-test-XXXXXX").string();
  root_ = mkdtemp(pattern.data());
#endif
}

Temp_dir::~Temp_dir() {
  // The overload with an error code does not report failures by throwing, which would end the
  // program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

bool Temp_files_in(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".kd") != std::string::npos && !name.ends_with(".kdlock")) return true;
  }
  return false;
}

void Write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(Host_path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Read_file(const std::string& path) {
  std::ifstream in(Host_path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kd::test
