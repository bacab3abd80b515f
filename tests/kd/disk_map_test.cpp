// SPDX-License-Identifier: GPL-3.0-or-later
// The disk map: the owner of every block on both layouts, damaged directories included.
#include <gtest/gtest.h>

#include <numeric>

#include "kd/directory.h"
#include "kd/disk_map.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Disk_with_every_owner;

// Checks the map that tells who uses a block: the directory, one file, several files, an entry
// that is not listed, or nobody. Map_blocks fills the map from a disk and Free_space_of sums up
// its free runs, while Claimed_blocks and Claimants answer from the side of a file and of a block.
// Expected positions are computed from the layout, so one test covers disks with different extent
// sizes.
std::vector<int> Range(int first, int last) {
  std::vector<int> blocks(static_cast<size_t>(last - first + 1));
  std::iota(blocks.begin(), blocks.end(), first);
  return blocks;
}

TEST(Disk_map, EveryBlockHasItsOwnerOnBothLayouts) {
  for (const Layout* layout : {&Quasi_disk, &Floppy_80, &Floppy_82}) {
    SCOPED_TRACE(layout->image_size);
    const auto kd = Disk_with_every_owner(*layout);
    // File A fills one extent and one block more: with 16 blocks in an extent it has blocks 2 to
    // 18, and b is 21.
    const int a_last = 2 + Blocks_in_extent(*layout), b = a_last + 3;
    Disk_map map;
    Map_blocks(*kd, map);
    ASSERT_EQ(map.count, layout->max_blok);
    std::vector<int> wrong;
    for (int block = 0; block < map.count; ++block) {
      SCOPED_TRACE(block);
      const Block_owner& owner = map.blocks[block];
      // The checksum mark is kept apart from the use of a block. It is expected on block b alone,
      // and nowhere on a layout without checksums.
      if (owner.wrong_checksum) wrong.push_back(block);
      if (block < 2) {
        EXPECT_EQ(owner.use, Block_use::Directory);
      } else if (block <= a_last) {
        EXPECT_EQ(owner.use, Block_use::File);
        EXPECT_EQ(owner.slot, 0);
      } else if (block == b) {
        EXPECT_EQ(owner.use, Block_use::File);
        EXPECT_EQ(owner.slot, 1);
      } else if (block == b + 1) {
        EXPECT_EQ(owner.use, Block_use::Files);
        EXPECT_EQ(Claimants(*kd, block), (std::vector<int>{1, 2}));
      } else if (block == a_last + 12) {
        EXPECT_EQ(owner.use, Block_use::Unlisted);
      } else {
        EXPECT_EQ(owner.use, Block_use::Free);
      }
    }
    EXPECT_EQ(wrong, layout->checksums ? std::vector<int>{b} : std::vector<int>{});
    EXPECT_EQ(Claimed_blocks(*kd, 0), Range(2, a_last));
    EXPECT_EQ(Claimed_blocks(*kd, 2), std::vector<int>{b + 1});  // not the one past the end
    const Free_space free = Free_space_of(map);
    EXPECT_EQ(free.runs, 3);  // between A and B, between C's and D's, after D's
    // Taken off are 2 directory blocks, the a_last - 1 blocks of A, and blocks b, b + 1 and a_last
    // + 12. For 236 blocks and a_last 18 this leaves 214, in runs of 2, 7 and 205.
    EXPECT_EQ(free.blocks, map.count - 2 - (a_last - 1) - 3);
    EXPECT_EQ(free.largest, map.count - (a_last + 13));
  }
}

TEST(Disk_map, ABlankDiskIsTheDirectoryAndOneFreeRun) {
  for (const Layout* layout : {&Quasi_disk, &Floppy_80}) {
    const auto kd = test::Blank_state(*layout);
    Disk_map map;
    Map_blocks(*kd, map);
    const Free_space free = Free_space_of(map);
    EXPECT_EQ(free.blocks, layout->max_blok - 2);
    EXPECT_EQ(free.runs, 1);
    EXPECT_EQ(free.largest, layout->max_blok - 2);
  }
}

}  // namespace
}  // namespace kd
