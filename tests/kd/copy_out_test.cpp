// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/copy_out.h"

#include <gtest/gtest.h>

#include "kd/directory.h"
#include "kd/host_writer.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Blank_state;
using test::Put_entry;

// Checks how a file is read out of the image: Count_records gives the expected total from the
// directory, Copy_records walks the extents and hands the records to a callback, and Copy_out_file
// puts them into a host file. Entries are written by hand, so Read_dir_kd runs before a listing
// cell is copied. A flag of 1 reports a walk that ended early; the records before that point are
// still delivered. Host failures come as exceptions and must leave an existing target file
// unchanged.
struct Copy_case {
  const char* what;
  std::vector<std::vector<int>> entries;  // e, ex, rc, blocks...
  int32_t total;
  int flag;
  int records_written;
};

// The total comes from the RC bytes, while records_written stops where the walk fails. With RC 12
// and blocks 2 and 0, block 2 gives 8 records and the ninth has no block, so 12 are counted and 8
// written. RC 200 ends after the 128 records that 16 block numbers can address.
TEST(Copy_out, RecordWalkAndFailures) {
  // clang-format off
  const Copy_case cases[] = {
      {"one extent", {{0, 0, 3, 2}}, 3, 0, 3},
      {"empty file", {{0, 0, 0}}, 0, 0, 0},
      {"full extent then empty closing extent", {{0, 0, 128, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {1, 1, 0}}, 128, 0, 128},
      {"extents 0 and 2, no 1: records up to the gap, then an error", {{0, 0, 2, 2}, {1, 2, 5, 3}}, 2, 1, 2},
      {"block number 0 inside RC", {{0, 0, 12, 2, 0}}, 12, 1, 8},
      {"block 236", {{0, 0, 9, 2, 236}}, 9, 1, 8},
      {"RC above 128", {{0, 0, 200, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}, 200, 1, 128},
      {"block 235 reaches offset 0", {{0, 0, 8, 235}}, 8, 0, 8},
      {"extents found top-down", {{4, 1, 1, 3}, {0, 0, 1, 2}}, 2, 0, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kd = Blank_state();
    for (const auto& e : c.entries) {
      Put_entry(*kd, e[0], 0, "F", "", uint8_t(e[1]), uint8_t(e[2]));
      // Items 0 to 2 are entry, EX and RC, so item 3 goes to byte 16, the first block number.
      for (size_t k = 3; k < e.size(); ++k) kd->KD_image[Entry_offset(e[0]) + 16 + int(k) - 3] = uint8_t(e[k]);
    }
    Read_dir_kd(*kd);
    const auto image_before = kd->KD_image;
    EXPECT_EQ(Count_records(*kd, 0), c.total);
    std::vector<int32_t> offsets;
    std::vector<int64_t> progress;
    // The callback gets a pointer into KD_image itself, so subtracting the start of the image
    // gives the offset of the record.
    const int flag = Copy_records(
        *kd, 0, c.total, [&](const uint8_t* r) { offsets.push_back(int32_t(r - kd->KD_image.data())); },
        [&](int64_t i) { progress.push_back(i); });
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(int(offsets.size()), c.records_written);
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], int64_t(i + 1));
    EXPECT_TRUE(kd->KD_image == image_before);
  }
}

TEST(Copy_out, RecordsComeInExtentOrder) {
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "F", "", 0, 128, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  // Extent 0 is full, so record 127 of the file is record 7 of block 17, and record 128 is the
  // first one of block 235.
  Put_entry(*kd, 1, 0, "F", "", 1, 2, {235});
  test::Fill_record(*kd, 2, 0, 0x11);
  test::Fill_record(*kd, 17, 7, 0x22);
  test::Fill_record(*kd, 235, 0, 0x33);
  test::Fill_record(*kd, 235, 1, 0x44);
  Read_dir_kd(*kd);
  const auto bytes = *test::Copy_out_bytes(*kd, 0);
  ASSERT_EQ(bytes.size(), 130u * 128);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[127 * 128], 0x22);
  EXPECT_EQ(bytes[128 * 128], 0x33);
  EXPECT_EQ(bytes[129 * 128 + 127], 0x44);
}

TEST(Copy_out, WritesTheHostFileThroughATemporaryFile) {
  test::Temp_dir dir;
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "F", "", 0, 2, {2});
  test::Fill_record(*kd, 2, 0, 0x11);
  test::Fill_record(*kd, 2, 1, 0x22);
  Read_dir_kd(*kd);
  const std::string out = dir.Path("out.bin");
  test::Write_file(out, std::vector<uint8_t>(1000, 0x99));  // a longer old file is replaced
  EXPECT_EQ(Copy_out_file(*kd, 0, Count_records(*kd, 0), out, [](int64_t) {}), 0);
  auto bytes = test::Read_file(out);
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[255], 0x22);

  // A missing record still makes a file of the records before it.
  kd->KD_image[Entry_offset(0) + 15] = 9;
  Read_dir_kd(*kd);
  EXPECT_EQ(Copy_out_file(*kd, 0, Count_records(*kd, 0), out, [](int64_t) {}), 1);
  EXPECT_EQ(test::Read_file(out).size(), 8u * 128);
}

TEST(Copy_out, HostErrorsLeaveTheOldFileAndNoTemporaryFile) {
  test::Temp_dir dir;
  auto kd = Blank_state();
  Put_entry(*kd, 0, 0, "F", "", 0, 2, {2});
  Read_dir_kd(*kd);
  const std::string out = dir.Path("out.bin");
  const std::vector<uint8_t> old(1000, 0x99);
  // The faults hit the temporary file while it is made, filled and closed, and then the step that
  // puts it in place of the target. Up to the end of that last step the old file has to survive.
  for (Host_op op : {Host_op::Create, Host_op::Write, Host_op::Close, Host_op::Replace}) {
    SCOPED_TRACE(static_cast<int>(op));
    test::Write_file(out, old);
    Inject_host_fault(op, ENOSPC);
    try {
      Copy_out_file(*kd, 0, Count_records(*kd, 0), out, [](int64_t) {});
      FAIL() << "no error";
    } catch (const Host_error& e) {
      EXPECT_EQ(e.op, op);
      // The error names the file the caller asked for, not the temporary one.
      EXPECT_EQ(e.path, out);
      EXPECT_EQ(e.reason, "No space left on device");
    }
    EXPECT_EQ(test::Read_file(out), old);
    // A count of one means that out.bin is alone in the folder and the temporary file has been
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);
  }
  // Real failures: a folder that does not exist, a path under a regular file.
  EXPECT_THROW(Copy_out_file(*kd, 0, 2, dir.Path("no/such/out.bin"), [](int64_t) {}), Host_error);
  EXPECT_THROW(Copy_out_file(*kd, 0, 2, out + "/x", [](int64_t) {}), Host_error);
  EXPECT_EQ(test::Read_file(out), old);
}

}  // namespace
}  // namespace kd
