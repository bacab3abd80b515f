// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/salvage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "kd/image_file.h"
#include "support/image_fixture.h"

namespace kd {
namespace {

using test::Add_bytes;
using test::Blank_state;
using test::Pattern;
using Bytes = std::vector<uint8_t>;
using enum Directory_state;

// A disk of layout with two files; a floppy's system area of code rather than blank, as a
// bootable one holds.
Bytes Disk_with_files(const Layout& layout, unsigned seed) {
  auto kd = Blank_state(layout);
  std::copy_n(Pattern(layout.system_size, seed).begin(), layout.system_size, kd->KD_image.begin());
  EXPECT_EQ(Add_bytes(*kd, "GAME", "COM", Pattern(5000, seed)), Add_outcome::Ok);
  EXPECT_EQ(Add_bytes(*kd, "NOTE", "TXT", Pattern(300, seed + 1), 3), Add_outcome::Ok);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

Bytes Blank_disk() {
  auto kd = Blank_state(Quasi_disk);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The first size bytes of b, with 0xE5 after it where b is shorter.
Bytes Resized(Bytes b, size_t size) {
  b.resize(size, Free_mark);
  return b;
}

Bytes Random_bytes(size_t n) {
  std::mt19937 random(7);
  Bytes bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Eight disks with files, the fifth never formatted.
Bytes Eight_disks() {
  Bytes file;
  for (unsigned k = 1; k <= 8; ++k)
    file = Cat(file, k == 5 ? Bytes(Image_size, 0) : Disk_with_files(Quasi_disk, k));
  return file;
}

TEST(Salvage, EachDownloadBecomesTheNearestImageAndSaysWhetherItsDirectoryIsThere) {
  const Bytes disk = Disk_with_files(Quasi_disk, 1);
  const Bytes floppy = Disk_with_files(Floppy_80, 2);
  const Bytes floppy_82 = Disk_with_files(Floppy_82, 3);
  const Bytes eight = Eight_disks();
  const Bytes header = Pattern(128, 9);
  const Bytes random = Random_bytes(Image_size + 128);
  const Bytes short_floppy = Resized(floppy, floppy.size() - 1000);
  const struct Case {
    const char* what;
    Bytes in;
    std::optional<int> cylinders;
    const Layout* layout;
    int disks;
    int64_t header, cut, added;
    std::vector<Directory_state> directories;
    Bytes out;
  } cases[] = {
      // clang-format off
      {"a header before a quasi-disk", Cat(header, disk), {}, &Quasi_disk, 1, 128, 0, 0, {Found}, disk},
      {"junk after a quasi-disk", Cat(disk, header), {}, &Quasi_disk, 1, 0, 128, 0, {Found}, disk},
      {"a header before a floppy", Cat(header, floppy), {}, &Floppy_80, 1, 128, 0, 0, {Found}, floppy},
      // A quasi-disk's directory lies near its end: what was cut off took it.
      {"200,000 bytes", Resized(disk, 200000), {}, &Quasi_disk, 1, 0, 0, 62144, {Added},
       Resized(Resized(disk, 200000), Image_size)},
      {"eight disks and 5 bytes", Cat(eight, {1, 2, 3, 4, 5}), {}, &Quasi_disk, 8, 0, 5, 0,
       {Found, Found, Found, Found, Zero, Found, Found, Found}, eight},
      {"a floppy short of 1,000 bytes", short_floppy, {}, &Floppy_80, 1, 0, 0, 1000, {Found},
       Resized(floppy, floppy.size())},
      {"the same of 80 cylinders", short_floppy, 80, &Floppy_80, 1, 0, 0, 1000, {Found},
       Resized(floppy, floppy.size())},
      {"the same of 82 cylinders", short_floppy, 82, &Floppy_82, 1, 0, 0, 21480, {Found},
       Resized(floppy, Floppy_82.image_size)},
      {"an 82-cylinder floppy short of 1,000 bytes", Resized(floppy_82, floppy_82.size() - 1000),
       {}, &Floppy_82, 1, 0, 0, 1000, {Found}, Resized(floppy_82, floppy_82.size())},
      {"a blank quasi-disk", Blank_disk(), {}, &Quasi_disk, 1, 0, 0, 0, {Found}, Blank_disk()},
      {"two disks", Cat(disk, disk), {}, &Quasi_disk, 2, 0, 0, 0, {Found, Found}, Cat(disk, disk)},
      {"an 82-cylinder floppy", floppy_82, {}, &Floppy_82, 1, 0, 0, 0, {Found}, floppy_82},
      {"an empty file", {}, {}, &Quasi_disk, 1, 0, 0, Image_size, {Added}, Resized({}, Image_size)},
      // Nothing there looks like a directory, after 128 bytes or at the start.
      {"random bytes", random, {}, &Quasi_disk, 1, 0, 128, 0, {Not_found},
       Resized(random, Image_size)},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Salvage_plan plan = Plan_salvage(c.in, c.cylinders);
    EXPECT_EQ(plan.layout, c.layout);
    EXPECT_EQ(plan.disks, c.disks);
    EXPECT_EQ(plan.header, c.header);
    EXPECT_EQ(plan.cut, c.cut);
    EXPECT_EQ(plan.added, c.added);
    EXPECT_EQ(plan.Changes_nothing(), c.in == c.out);
    EXPECT_EQ(plan.directories, c.directories);
    const Bytes out = Apply_salvage(c.in, plan);
    EXPECT_TRUE(out == c.out);
    EXPECT_EQ(File_layout(static_cast<int64_t>(out.size())), c.layout);  // opens as that image
  }
}

TEST(Salvage, SizesBetweenImagesGoToTheNearestAndATieToTheQuasiDisksSmaller) {
  const struct {
    int64_t size;
    const Layout* layout;
    int disks;
  } cases[] = {
      {5 * Image_size + Image_size / 2, &Quasi_disk, 5},  // halfway: the smaller
      {5 * Image_size + Image_size / 2 + 1, &Quasi_disk, 6},
      {(3 * Image_size + 819200) / 2, &Quasi_disk, 3},  // halfway to a floppy: not a floppy
      {(3 * Image_size + 819200) / 2 + 1, &Floppy_80, 1},
      {(819200 + 839680) / 2 + 1, &Floppy_82, 1},
      {(839680 + 4 * Image_size) / 2 - 1, &Floppy_82, 1},
      {17 * Image_size, &Quasi_disk, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const Salvage_plan plan = Plan_salvage(Bytes(static_cast<size_t>(c.size), Free_mark));
    EXPECT_EQ(plan.layout, c.layout);
    EXPECT_EQ(plan.disks, c.disks);
  }
}

TEST(Salvage, RefusesAFloppyOfOtherCylindersAndAPlanOfAnotherFile) {
  const Bytes disk = Blank_disk();
  EXPECT_THROW(Plan_salvage(disk, 40), std::invalid_argument);
  const Salvage_plan plan = Plan_salvage(Cat(disk, {0}));
  EXPECT_THROW(Apply_salvage(disk, plan), std::invalid_argument);
}

// A directory of every entry in use, sound, with n entries changed by a fault.
Directory_state With_changed_entries(const Layout& layout, int n,
                                     const std::function<void(uint8_t*)>& change) {
  auto kd = Blank_state(layout);
  for (int e = 0; e < layout.dir_entries; ++e)
    test::Put_entry(*kd, e, e % 16, "F" + std::to_string(e), "COM", 0, 8, {2 + e});
  for (int e = 0; e < n; ++e) change(kd->Entry(e));
  const Bytes bytes(kd->KD_image.begin(), kd->KD_image.end());
  return Plan_salvage(bytes).directories.at(0);
}

TEST(Salvage, ADirectoryIsFoundWhileThreeQuartersOfItsEntriesAreSound) {
  for (const Layout* layout : {&Quasi_disk, &Floppy_80}) {
    const Layout& l = *layout;
    const int extents = l.is_floppy ? 48 : 15;  // that 378 (234) data blocks fill
    const struct {
      const char* what;
      bool sound;
      std::function<void(uint8_t*)> change;
    } changes[] = {
        {"user 0x20", false, [](uint8_t* e) { e[User_byte] = 0x20; }},
        {"a tab in the name", false, [](uint8_t* e) { e[Name_byte + 3] = '\t'; }},
        {"RC 129", false, [](uint8_t* e) { e[RC_byte] = 129; }},
        {"an extent past the disk", false, [&](uint8_t* e) { Set_extent_number(l, e, extents); }},
        {"a directory block", false, [&](uint8_t* e) { Set_block_number(l, e + Blocks_byte, 1, 1); }},
        {"a block past the disk", false,
         [&](uint8_t* e) { Set_block_number(l, e + Blocks_byte, 1, l.max_blok); }},
        {"deleted, a tab in the name", true,
         [](uint8_t* e) {
           e[User_byte] = Free_mark;
           e[Name_byte] = '\t';
         }},
        {"attribute bits", true, [](uint8_t* e) {
           e[Name_byte] |= 0x80;
           e[Ext_byte] |= 0x80;
         }},
        {"a KOI-7 name", true, [](uint8_t* e) { std::fill_n(e + Name_byte, 8, 0x7E); }},
        {"RC 128", true, [](uint8_t* e) { e[RC_byte] = 128; }},
        {"the last extent", true, [&](uint8_t* e) { Set_extent_number(l, e, extents - 1); }},
        {"the last block", true, [&](uint8_t* e) { Set_block_number(l, e + Blocks_byte, 1, l.max_blok - 1); }},
    };
    const int allowed = l.dir_entries / 4;
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (l.is_floppy ? " on a floppy" : " on a quasi-disk"));
      EXPECT_EQ(With_changed_entries(l, allowed, c.change), Found);
      EXPECT_EQ(With_changed_entries(l, allowed + 1, c.change), c.sound ? Found : Not_found);
    }
  }
}

}  // namespace
}  // namespace kd
