// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/dir_check.h"
#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Add_bytes;
using test::Blank_state;
using test::Pattern;

// Runs adds of files to a disk image held in memory and checks what they leave behind: the
// outcome, directory entries, block numbers, listing, free space and checksum table. A typical
// test starts from Blank_state, adds bytes, a host file or ready records, then reads the entries
// back with Extents_of or the data back with a copy-out. The calls of a test share one disk state,
// so an add starts from the working entry, block map and free counts left by the calls before it.
// A failing add has to leave the directory as it was, even when the copy had already begun.
struct Extent {
  int ex, rc, blocks;
  bool operator==(const Extent&) const = default;
};

// The extents of a file in directory order: EX, RC and the number of block numbers.
std::vector<Extent> Extents_of(const KD_state& kd, const Slot& key) {
  // Entries are visited by number and Entry_offset turns the number into an image offset, so the
  // result follows directory order, not EX. Extents written in the wrong order show up as a
  // mismatch.
  std::vector<Extent> out;
  for (int e = 0; e < Dir_entries; ++e) {
    const uint8_t* entry = &kd.KD_image[Entry_offset(e)];
    // Only the user and name part is compared, so the extents of one file match whatever their EX.
    // A freed entry has 0xE5 in its first byte and drops out here.
    if (!std::equal(entry, entry + File_key_size, key.begin())) continue;
    // Block numbers take one byte each in bytes 16 to 31, and zero means no block in that place,
    // so counting the nonzero bytes gives the blocks held.
    const int blocks = static_cast<int>(std::count_if(entry + 16, entry + 32, [](uint8_t b) { return b; }));
    out.push_back({entry[12], entry[15], blocks});
  }
  return out;
}

// One row adds a file of size bytes to a blank disk on which free_entries directory entries are
// left. An empty extents list means that no entry of the new file may remain after a refused or
// failed add.
struct Size_case {
  const char* what;
  int64_t size;
  int free_entries;
  Add_outcome outcome;
  std::vector<Extent> extents;
};

TEST(Add, FileSizeBoundaries) {
  // 16383 bytes round up to 128 records, exactly one full extent of 16 blocks, and the add then
  // writes an extent 1 without records. That costs a second entry: with one entry left, 16383
  // fails during the write, while 16384 is already refused with No_dir_space. 16385 makes 129
  // records, so extent 1 holds the last one.
  const std::vector<Extent> full_extent_and_closing = {{0, 128, 16}, {1, 0, 0}};
  // clang-format off
  const Size_case cases[] = {
      {"empty", 0, 64, Add_outcome::Ok, {{0, 0, 0}}},
      {"one byte", 1, 64, Add_outcome::Ok, {{0, 1, 1}}},
      {"100 bytes", 100, 64, Add_outcome::Ok, {{0, 1, 1}}},
      {"127", 127, 64, Add_outcome::Ok, {{0, 1, 1}}},
      {"128", 128, 64, Add_outcome::Ok, {{0, 1, 1}}},
      {"1024", 1024, 64, Add_outcome::Ok, {{0, 8, 1}}},
      {"1025", 1025, 64, Add_outcome::Ok, {{0, 9, 2}}},
      {"16383, two entries", 16383, 2, Add_outcome::Ok, full_extent_and_closing},
      {"16383, one entry", 16383, 1, Add_outcome::Write_failed, {}},
      {"16384", 16384, 2, Add_outcome::Ok, full_extent_and_closing},
      {"16384, one entry", 16384, 1, Add_outcome::No_dir_space, {}},
      {"16385", 16385, 64, Add_outcome::Ok, {{0, 128, 16}, {1, 1, 1}}},
      {"empty, no entry", 0, 0, Add_outcome::No_dir_space, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = Blank_state();
    test::Leave_free_entries(*kd, c.free_entries);
    // Taken after the entries are used up, so the comparison for a failed add covers only what the
    // add itself did.
    const auto before = kd->KD_image;
    const auto bytes = Pattern(static_cast<size_t>(c.size));
    EXPECT_EQ(Add_bytes(*kd, "NEW", "BIN", bytes), c.outcome);
    EXPECT_EQ(Extents_of(*kd, test::Key(0, "NEW", "BIN")), c.extents);
    // The change mark is expected after a refusal too, not only after a successful add.
    EXPECT_EQ(kd->KD_changed, 1);
    // KS_kd returns how many sectors it had to repair; zero means that the add kept the checksum
    // table in step with the data.
    EXPECT_EQ(KS_kd(*kd), 0);
    if (c.outcome != Add_outcome::Ok) {
      // The directory is as before (the failed write's data may stay in free blocks).
      for (int e = 0; e < Dir_entries; ++e)
        EXPECT_EQ(kd->KD_image[Entry_offset(e)], before[Entry_offset(e)]) << e;
      continue;
    }
    auto back = test::Copy_out_bytes(*kd, 0);
    if (c.size == 0) {
      EXPECT_FALSE(back);  // no records: copy-out refuses
      EXPECT_EQ(kd->Tab_fn[0], "0 NEW     BIN   0K");
      continue;
    }
    ASSERT_TRUE(back);
    auto expected = bytes;
    // Files are stored in whole 128-byte records, so 100 bytes come back as 128 and 1025 as 1152,
    // with zeros after the data.
    expected.resize((bytes.size() + 127) / 128 * 128, 0);
    EXPECT_EQ(*back, expected);
  }
}

TEST(Add, LargestFileOnABlankImage) {
  auto kd = Blank_state();
  // These are 234 blocks of 1 K, the whole data area: 1872 records, which make 14 full extents of
  // 128 and a last one of 80 records in 10 blocks. That last extent is not full, so no closing
  // extent follows.
  const auto bytes = Pattern(239616);
  ASSERT_EQ(Add_bytes(*kd, "BIG", "", bytes), Add_outcome::Ok);
  const auto extents = Extents_of(*kd, test::Key(0, "BIG", ""));
  ASSERT_EQ(extents.size(), 15u);
  for (int x = 0; x < 14; ++x) EXPECT_EQ(extents[x], (Extent{x, 128, 16}));
  EXPECT_EQ(extents[14], (Extent{14, 80, 10}));
  // Blocks 2..235 in order.
  int expected_block = 2;
  // The 15 entries have room for 240 numbers but 234 are in use; the bound on expected_block ends
  // the check at block 235, before the six unused places.
  for (int e = 0; e < 15; ++e)
    for (int k = 0; k < 16 && expected_block <= 235; ++k)
      EXPECT_EQ(kd->KD_image[Entry_offset(e) + 16 + k], expected_block++);
  EXPECT_EQ(kd->Free_K, 0);
  EXPECT_EQ(*test::Copy_out_bytes(*kd, 0), bytes);

  auto other = Blank_state();
  // One byte more would need a 235th block.
  EXPECT_EQ(Add_bytes(*other, "BIG", "", Pattern(239617)), Add_outcome::No_space);
}

TEST(Add, SpaceChecksAgainstFreeK) {
  auto kd = Blank_state();
  ASSERT_EQ(Add_bytes(*kd, "FIRST", "", Pattern(200 * 1024)), Add_outcome::Ok);
  ASSERT_EQ(kd->Free_K, 34);
  // 200 K leave 34 of the 234 K, so these two checks sit on both sides of the limit: 34816 bytes
  // fit, 34817 need a 35th block.
  EXPECT_EQ(Check_space(*kd, 34 * 1024), Add_outcome::Ok);
  EXPECT_EQ(Check_space(*kd, 34 * 1024 + 1), Add_outcome::No_space);
  // With no entry left, the directory answer takes priority over the space answer. The last add
  // would fit the free blocks exactly and is refused for want of an entry alone.
  test::Leave_free_entries(*kd, 0);
  EXPECT_EQ(Check_space(*kd, 34 * 1024 + 1), Add_outcome::No_dir_space);  // both fail
  EXPECT_EQ(Add_bytes(*kd, "LAST", "", Pattern(34 * 1024)), Add_outcome::No_dir_space);
}

TEST(Add, EmptyFileNeedsNoSpace) {
  auto kd = Blank_state();
  ASSERT_EQ(Add_bytes(*kd, "BIG", "", Pattern(239616)), Add_outcome::Ok);
  // The blocks are used up here but only 15 of the 64 entries are, and a file without records
  // takes an entry and no block.
  EXPECT_EQ(Add_bytes(*kd, "EMPTY", "", {}), Add_outcome::Ok);
  EXPECT_EQ(kd->Tab_fn[1], "0 EMPTY" + std::string(9, ' ') + "0K");
}

TEST(Add, BlocksAreReusedLowestFirstAfterADelete) {
  auto kd = Blank_state();
  ASSERT_EQ(Add_bytes(*kd, "A", "", Pattern(3000)), Add_outcome::Ok);  // blocks 2, 3, 4
  ASSERT_EQ(Add_bytes(*kd, "B", "", Pattern(1000)), Add_outcome::Ok);  // block 5
  EXPECT_EQ(kd->KD_image[Entry_offset(1) + 16], 5);
  // Frees entry 0 and blocks 2 to 4, so C gets the first entry and its five blocks step around
  // block 5, which B still owns.
  Delete_file(*kd, 0);
  ASSERT_EQ(Add_bytes(*kd, "C", "", Pattern(5000)), Add_outcome::Ok);  // 2, 3, 4, then 6, 7
  const uint8_t* entry = &kd->KD_image[Entry_offset(0)];
  EXPECT_EQ(std::vector<int>(entry + 16, entry + 21), (std::vector<int>{2, 3, 4, 6, 7}));
}

TEST(Add, NoFreeBlockDespiteFreeKFailsTheWrite) {
  // A damaged directory: files of one record each claim 16 blocks, so every block is
  // taken while Free_K still counts 219 K free.
  auto kd = Blank_state();
  for (int e = 0; e < 15; ++e) {
    test::Put_entry(*kd, e, 0, "F" + std::to_string(e), "", 0, 1);
    // 15 entries of 16 numbers would reach 241; the bound stops at 235, so the last entry gets 10
    // numbers and no block is claimed twice.
    for (int k = 0; k < 16 && 2 + e * 16 + k < 236; ++k)
      kd->KD_image[Entry_offset(e) + 16 + k] = uint8_t(2 + e * 16 + k);
  }
  // Read_dir_kd computes Free_K from the record counts but the block map from the block numbers,
  // which is how the two can disagree: 15 files of one record count 1 K each, and 234 - 15 = 219.
  Read_dir_kd(*kd);
  ASSERT_EQ(kd->Free_K, 219);
  // These 2048 bytes are the directory, 64 entries of 32 bytes. The space check passes on Free_K,
  // so the failure comes while writing, and comparing the whole range shows that nothing of NEW is
  // left.
  const auto directory_before = std::vector<uint8_t>(&kd->KD_image[0x3E800], &kd->KD_image[0x3F000]);
  EXPECT_EQ(Add_bytes(*kd, "NEW", "", Pattern(1000)), Add_outcome::Write_failed);
  EXPECT_EQ(std::vector<uint8_t>(&kd->KD_image[0x3E800], &kd->KD_image[0x3F000]), directory_before);
}

TEST(Add, HostFileFromDisk) {
  test::Temp_dir dir;
  const auto bytes = Pattern(20000);
  test::Write_file(dir.Path("data.bin"), bytes);
  auto kd = Blank_state();
  std::vector<int64_t> steps;
  int64_t started = -1;
  const auto outcome = Add_host_file(
      *kd, test::Key(0, "DATA", "BIN"), dir.Path("data.bin"), [&](int64_t size) { started = size; },
      [&](int64_t done) { steps.push_back(done); });
  Refresh_after_change(*kd);
  EXPECT_EQ(outcome, Add_outcome::Ok);
  EXPECT_EQ(started, 20000);
  ASSERT_EQ(steps.size(), 20000u / 128);  // the partial last record moves no progress
  // 156 full records make 19968 bytes, so the last progress value stays short of the 20000
  // announced at the start.
  EXPECT_EQ(steps.back(), 20000 / 128 * 128);
  auto expected = bytes;
  expected.resize(20096, 0);
  EXPECT_EQ(*test::Copy_out_bytes(*kd, 0), expected);
}

TEST(Add, HostErrorsDuringTheCopyRemoveThePartialFile) {
  test::Temp_dir dir;
  test::Write_file(dir.Path("data.bin"), Pattern(40000));
  for (Host_op op : {Host_op::Open, Host_op::Size, Host_op::Read, Host_op::Close}) {
    SCOPED_TRACE(static_cast<int>(op));
    auto kd = Blank_state();
    ASSERT_EQ(Add_bytes(*kd, "OLD", "", Pattern(3000)), Add_outcome::Ok);
    // Cleared after the add of OLD, which sets it, so the check at the end sees only the failed
    // add.
    kd->KD_changed = 0;
    const auto listing_before = kd->Tab_fn;
    kd->Cur_blocks.fill(0);
    Inject_host_fault(op, EIO);
    try {
      Add_host_file(
          *kd, test::Key(0, "DATA", "BIN"), dir.Path("data.bin"), [](int64_t) {}, [](int64_t) {});
      FAIL() << "no error";
    } catch (const Host_error& e) {
      EXPECT_EQ(e.op, op);
      EXPECT_EQ(e.path, dir.Path("data.bin"));
      EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos);
    }
    // Entry 0 belongs to OLD. From entry 1 on the directory must be free, so extents already
    // written for DATA have been taken out again.
    for (int e = 1; e < Dir_entries; ++e) EXPECT_EQ(kd->KD_image[Entry_offset(e)], 0xE5) << e;
    EXPECT_EQ(kd->Tab_fn, listing_before);
    EXPECT_EQ(kd->Free_K, 234 - 3);
    EXPECT_EQ(KS_kd(*kd), 0);
    // Open and Size fail before the image is touched, so they must not mark it as changed; Read
    // and Close fail once copying is under way.
    const bool copy_began = op == Host_op::Read || op == Host_op::Close;
    EXPECT_EQ(kd->KD_changed, copy_began ? 1 : 0);
  }
}

TEST(Add, AFileThatShrankIsAnError) {
  auto kd = Blank_state();
  // Copy_host_file gets no name as an argument and takes it from the working entry, so the key has
  // to be set before the call.
  kd->Cur_entry() = test::Key(0, "X", "");
  int calls = 0;
  auto source = [&](uint8_t*, size_t) {
    // The size promises 1000 bytes, which are 8 records, but the source gives out on its third
    // call, like a host file that got shorter after its size was taken.
    if (++calls == 3) throw Host_error(Host_op::Read, "/x", "the file ended before its size");
  };
  EXPECT_THROW(Copy_host_file(*kd, source, 1000, [](int64_t) {}), Host_error);
  EXPECT_EQ(kd->KD_image[Entry_offset(0)], 0xE5);
  EXPECT_EQ(kd->Tab_fn[0], No_files_text);
  // Block 2 is the first one a blank disk hands out, so it is the block the partial file would
  // still hold.
  EXPECT_EQ(kd->Blok_map[2], 0);
}

}  // namespace
}  // namespace kd

namespace kd {
namespace {

// A copy-out leaves the blocks of its last extent in the working entry; an add that came
// after it must not list them in its own entry (they belong to the copied file).
TEST(Add, AfterACopyOutTheNewEntryListsOnlyItsOwnBlocks) {
  auto kd = test::Blank_state();
  test::Add_bytes(*kd, "BIG", "BIN", test::Pattern(5000));  // 5 blocks
  // Leaves the numbers of BIG's five blocks in the working entry, which is the state the next add
  // starts from.
  ASSERT_TRUE(test::Copy_out_bytes(*kd, 0));
  std::vector<File_copy> copies(1);
  copies[0].key = test::Key(0, "ONE", "BIN");
  copies[0].records.assign(128, 1);
  ASSERT_EQ(Add_copies(*kd, copies), Add_outcome::Ok);
  const int one = Listed_slot(*kd, copies[0].key);
  // One record needs one block. Numbers left over from BIG would raise this count and make the two
  // files share blocks, which Check_directory reports.
  EXPECT_EQ(File_blocks(*kd, one).size(), 1u);
  EXPECT_TRUE(Check_directory(*kd).empty());
  // Copying BIG out once more sets up the leftover numbers again, this time for the path through
  // Add_file_bytes.
  ASSERT_TRUE(test::Copy_out_bytes(*kd, 0));
  ASSERT_EQ(Add_file_bytes(*kd, test::Key(0, "TWO", "BIN"), std::vector<uint8_t>(128, 2), [](int64_t) {}),
            Add_outcome::Ok);
  EXPECT_EQ(File_blocks(*kd, Listed_slot(*kd, test::Key(0, "TWO", "BIN"))).size(), 1u);
  EXPECT_TRUE(Check_directory(*kd).empty());
}

}  // namespace
}  // namespace kd

namespace kd {
namespace {

// An extent whose file has no extent 0 is not listed, and the scan leaves its blocks free;
// a new file, added or copied in, must still take none of them, on either layout.
TEST(Add, NewFilesTakeNoBlockThatAnUnlistedExtentLists) {
  struct Layout_case {
    const Layout* layout;
    std::vector<int> added, copied;  // the blocks the new files get
  };
  const Layout_case cases[] = {
      {&Quasi_disk, {3, 5}, {6}},
      {&Floppy_80, {3, 5}, {6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout->image_size);
    auto kd = Blank_state(*c.layout);
    test::Put_entry(*kd, 0, 0, "ORPHAN", "", 1, 8, {2, 4});  // blocks 2 and 4, no extent 0
    Read_dir_kd(*kd);
    const size_t block_bytes = static_cast<size_t>(c.layout->records_per_block) * Record_size;
    ASSERT_EQ(Add_bytes(*kd, "NEW", "BIN", Pattern(2 * block_bytes - 5)), Add_outcome::Ok);
    std::vector<File_copy> copies(1);
    copies[0].key = test::Key(0, "COPY", "BIN");
    copies[0].records.assign(Record_size, 1);
    ASSERT_EQ(Add_copies(*kd, copies), Add_outcome::Ok);
    EXPECT_EQ(File_blocks(*kd, Listed_slot(*kd, test::Key(0, "NEW", "BIN"))), c.added);
    EXPECT_EQ(File_blocks(*kd, Listed_slot(*kd, copies[0].key)), c.copied);
    const auto problems = Check_directory(*kd);
    ASSERT_EQ(problems.size(), 1u);  // only the missing extent 0 it had before
    EXPECT_EQ(problems[0].kind, Dir_problem::Kind::No_first_extent);
    EXPECT_EQ(Block_number(*c.layout, kd->Entry(0) + Blocks_byte, 1), 4);  // the orphan as it was
  }
}

}  // namespace
}  // namespace kd
