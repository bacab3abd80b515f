// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random sequences of add, delete and rename, checked against a model of the files.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using Key_bytes = std::array<uint8_t, File_key_size>;

// Slots that differ only after the key bytes, in extent or blocks, give the same key and so count
// as one file in the model.
Key_bytes Key_of(const Slot& slot) {
  Key_bytes key;
  std::copy_n(slot.begin(), File_key_size, key.begin());
  return key;
}

// The parameter kd does not hide the namespace here, because a name before :: is looked up only
// among namespaces and types.
int Listed_slot(const KD_state& kd, const Key_bytes& key) {
  Slot slot{};
  std::copy(key.begin(), key.end(), slot.begin());
  return kd::Listed_slot(kd, slot);
}

// Collects the blocks from the raw directory entries, not from the tables in the state. Deleting a
// file overwrites the first byte of its entries, so this must be called before the deletion.
std::vector<int> Blocks_of(const KD_state& kd, const Key_bytes& key) {
  std::vector<int> blocks;
  for (int e = 0; e < Dir_entries; ++e) {
    const uint8_t* entry = &kd.KD_image[Entry_offset(e)];
    if (!std::equal(key.begin(), key.end(), entry)) continue;
    for (int k = 0; k < Blocks_per_extent; ++k)
      if (entry[Blocks_byte + k]) blocks.push_back(entry[Blocks_byte + k]);
  }
  // Extents may lie in the directory in any order; sorting makes the list comparable with the
  // ascending one from Lowest_free_blocks.
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

std::vector<int> Lowest_free_blocks(const KD_state& kd, size_t n) {
  std::vector<int> blocks;
  for (int b = 2; b < kd.Max_blok && blocks.size() < n; ++b)
    if (!kd.Blok_map[b]) blocks.push_back(b);
  return blocks;
}

// One seeded run. Each operation changes the disk in kd_ and the model in files_, which maps a key
// to the bytes first added, and then the two are compared. Operations, keys, sizes and contents
// all draw from rng_, so one more draw anywhere changes the rest of the run.
class Sequence {
 public:
  explicit Sequence(unsigned seed) : rng_(seed), kd_(test::Blank_state()) {}

  // Call this before the first step: it overwrites image bytes without telling the model. The
  // range from 0x3A000 up to 0x3E000 keeps its blank contents.
  void Fill_randomly() {
    for (int32_t i = 0; i < 0x3A000; ++i) kd_->KD_image[i] = static_cast<uint8_t>(rng_());
    for (int32_t i = 0x3E000; i < 0x3E800; ++i) kd_->KD_image[i] = static_cast<uint8_t>(rng_());
    KS_kd(*kd_);
    for (int n = Pick(6); n > 0; --n) Add(Random_key(), Random_size());
  }

  void Step() {
    switch (Pick(3)) {
      case 0:
        Add(Random_key(), Random_size());
        break;
      case 1:
        Delete_and_maybe_refill();
        break;
      default:
        Rename();
        break;
    }
    Check_invariants();
  }

  int added = 0;

 private:
  // Gives 0 to n - 1. n must not be 0, which is why Delete_and_maybe_refill and Rename return
  // early when there are no files.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // Three users, five names and three extensions make just 45 keys, so clashes come up within
  // short runs.
  Slot Random_key() {
    static const char* names[] = {"A", "B", "GAME", "README", "X1"};
    static const char* exts[] = {"", "COM", "TXT"};
    return test::Key(static_cast<uint8_t>(Pick(3)), names[Pick(5)], exts[Pick(3)]);
  }

  size_t Random_size() {
    switch (Pick(4)) {
      case 0:
        return static_cast<size_t>(Pick(300));
      case 1:
        // Sizes from 128 bytes below to 127 above a multiple of 16 K, where a file fills an extent
        // or spills into the next: 16256 to 16511 for the first.
        return static_cast<size_t>(16384 * (1 + Pick(3)) - 128 + Pick(256));
      default:
        return static_cast<size_t>(Pick(60000));
    }
  }

  bool Add(const Slot& key, size_t size) {
    if (files_.count(Key_of(key))) return false;  // the editor would ask for another name
    const auto bytes = test::Pattern(size, static_cast<unsigned>(rng_()));
    const auto outcome = test::Add_bytes(*kd_, std::string(key.begin() + 1, key.begin() + 9),
                                         std::string(key.begin() + 9, key.begin() + 12), bytes,
                                         key[User_byte]);
    // A refused file stays out of the model, so the next check expects the earlier files to be
    // unharmed.
    if (outcome != Add_outcome::Ok) return false;
    files_[Key_of(key)] = bytes;
    ++added;
    return true;
  }

  void Delete_and_maybe_refill() {
    if (files_.empty()) return;
    auto it = std::next(files_.begin(), Pick(static_cast<int>(files_.size())));
    const auto freed = Blocks_of(*kd_, it->first);
    const size_t size = it->second.size();
    // With no free block below the file's last one, a file of the same size takes its blocks.
    const auto lowest_free = Lowest_free_blocks(*kd_, 1);
    // With the file in blocks 5, 6, 7 and block 3 free, a refill takes 3, 5, 6, so comparing it
    // with the freed blocks would fail.
    const bool holes_below = !freed.empty() && !lowest_free.empty() && lowest_free[0] < freed.back();
    Delete_file(*kd_, Listed_slot(*kd_, it->first));
    files_.erase(it);
    if (Pick(2)) return;
    // Taken after the deletion and before the refill, when the map shows the choice Add will have.
    // Sizes round up to 1 K blocks: 1025 bytes need two, 0 bytes none.
    const auto expected = Lowest_free_blocks(*kd_, (size + 1023) / 1024);
    const Slot key = test::Key(0, "REFILL" + std::to_string(added), "");
    if (!Add(key, size)) return;
    EXPECT_EQ(Blocks_of(*kd_, Key_of(key)), expected);
    if (!holes_below) {
      EXPECT_EQ(Blocks_of(*kd_, Key_of(key)), freed);
    }
  }

  void Rename() {
    if (files_.empty()) return;
    auto it = std::next(files_.begin(), Pick(static_cast<int>(files_.size())));
    const Slot key = Random_key();
    // The file being renamed is still in the model, so its own key counts as a clash too.
    const bool clash = files_.count(Key_of(key)) > 0;
    ASSERT_EQ(Rename_file(*kd_, Listed_slot(*kd_, it->first), key), !clash);
    if (clash) return;
    auto bytes = std::move(it->second);
    files_.erase(it);
    files_[Key_of(key)] = std::move(bytes);
  }

  void Check_invariants() {
    ASSERT_EQ(KS_kd(*kd_), 0);
    // A second state rebuilds its tables from the same image; a difference means that an operation
    // left the tables out of step with the directory.
    auto fresh = std::make_unique<KD_state>(*kd_);
    Read_dir_kd(*fresh);
    ASSERT_EQ(fresh->Free_K, kd_->Free_K);
    ASSERT_EQ(fresh->Free_dir, kd_->Free_dir);
    ASSERT_EQ(fresh->Tab_fn, kd_->Tab_fn);
    std::multiset<int> blocks;
    for (const auto& [key, bytes] : files_)
      for (int b : Blocks_of(*kd_, key)) blocks.insert(b);
    for (int b : blocks) ASSERT_EQ(blocks.count(b), 1u) << "block " << b << " shared";
    for (const auto& [key, bytes] : files_) {
      const int slot = Listed_slot(*kd_, key);
      ASSERT_GE(slot, 0);
      auto expected = bytes;
      // Files come back in whole 128-byte records filled up with zeros, so 300 bytes return as
      // 384.
      expected.resize((bytes.size() + 127) / 128 * 128, 0);
      const auto back = test::Copy_out_bytes(*kd_, slot);
      // An empty file has no records, and Copy_out_bytes reports that as nullopt.
      ASSERT_EQ(back.has_value(), !bytes.empty());
      if (back) {
        ASSERT_TRUE(*back == expected);
      }
    }
  }

  std::mt19937 rng_;
  std::unique_ptr<KD_state> kd_;
  std::map<Key_bytes, std::vector<uint8_t>> files_;
};

TEST(Round_trip, RandomSequencesKeepEveryFileAndTheInvariants) {
  constexpr int sequences = 1000;
  int added = 0;
  for (unsigned seed = 0; seed < sequences; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Sequence sequence(seed);
    if (seed % 2) sequence.Fill_randomly();
    // A failed ASSERT leaves only the function it stands in, so the loop has to ask for the
    // failure itself.
    for (int step = 0; step < 12 && !HasFatalFailure(); ++step) sequence.Step();
    if (HasFatalFailure()) return;
    added += sequence.added;
  }
  std::printf("%d sequences, %d files added\n", sequences, added);
  // The sequences must really add files (6,398 with these seeds), or they test little.
  EXPECT_GT(added, 5 * sequences);
}

}  // namespace
}  // namespace kd
