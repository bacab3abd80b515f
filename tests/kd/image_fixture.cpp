/*
 * Builds disk images in memory for the tests, starting from a blank formatted state and writing
 * directory entries and record contents straight into its bytes. Put_entry takes its padded name
 * fields from Key, and Fill_record finds its bytes through Record_offset. Both change only
 * KD_image, so tables derived from the directory must be read anew afterwards.
 */
#include "image_fixture.h"

#include <algorithm>
#include <cstring>

namespace kd::test {

std::unique_ptr<KD_state> Blank_state() {
  auto kd = std::make_unique<KD_state>();
  Clear_KD(*kd);
  // Clear_KD marks the image as changed; tests start from an unchanged one.
  kd->KD_changed = 0;
  return kd;
}

Slot Key(uint8_t user, const std::string& name, const std::string& ext) {
  Slot s{};
  s[User_byte] = user;
  // Blanks go in first, so short names stay padded; longer ones are cut at 8 and 3 characters.
  std::fill(s.begin() + Name_byte, s.begin() + EX_byte, ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), s.begin() + Name_byte);
  std::copy_n(ext.begin(), std::min<size_t>(ext.size(), 3), s.begin() + Ext_byte);
  return s;
}

void Put_entry(KD_state& kd, int e, uint8_t user, const std::string& name, const std::string& ext,
               uint8_t ex, uint8_t rc, std::initializer_list<uint8_t> blocks) {
  const Slot key = Key(user, name, ext);
  Dir_entry entry{};
  entry.user = user;
  std::memcpy(entry.name, &key[Name_byte], 8);
  std::memcpy(entry.ext, &key[Ext_byte], 3);
  entry.EX = ex;
  entry.RC = rc;
  std::copy(blocks.begin(), blocks.end(), entry.blocks);
  std::memcpy(&kd.KD_image[Entry_offset(e)], &entry, sizeof entry);
}

// Eight records make a block: block 2, record 0 is sector 16.
int32_t Record_offset(int block, int record) { return Sector_offset(8 * block + record); }

void Fill_record(KD_state& kd, int block, int record, uint8_t value) {
  std::fill_n(&kd.KD_image[Record_offset(block, record)], Record_size, value);
}

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> bytes(n);
  unsigned x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

}  // namespace kd::test
