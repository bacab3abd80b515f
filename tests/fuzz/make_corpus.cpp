// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the fuzz targets: images built in code (blank, full,
// multi-extent, damaged) and a few names.  Usage: make_corpus FOLDER
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "kd/add_file.h"
#include "kd/checksum.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"

namespace {

using namespace kd;

void Add(KD_state& kd, const char* name, size_t size, uint8_t user = 0) {
  std::vector<uint8_t> bytes(size);
  // The sum is cut to its low eight bits: with size 3000 the bytes begin 184, 191, 198.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + size);
  test::Add_bytes(kd, name, "", bytes, user);
}

void Write(const std::string& path, const void* data, size_t size) {
  // The stream creates no folders, so image and names must already exist under the one given.
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Write_image(const std::string& folder, const std::string& name, const KD_state& kd) {
  // The bytes are saved in the order the targets read them, not in image order, so that loading
  // the seed rebuilds this image.
  const std::vector<uint8_t> input = fuzz::Input_from_image(kd);
  Write(folder + "/image/" + name, input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  auto kd = std::make_unique<KD_state>();

  Clear_KD(*kd);
  Write_image(folder, "blank", *kd);

  Add(*kd, "README", 3000);
  Add(*kd, "GAME", 40000, 3);
  Add(*kd, "EXACT", 16384);
  Add(*kd, "EMPTY", 0);
  Write_image(folder, "multi-extent", *kd);

  Clear_KD(*kd);
  Add(*kd, "BIG", 239616);
  Write_image(folder, "full", *kd);

  Clear_KD(*kd);
  // The user numbers go round every 16 files: F17 belongs to user 1, as do F1, F33 and F49.
  for (int i = 0; i < 64; ++i) Add(*kd, ("F" + std::to_string(i)).c_str(), 100, static_cast<uint8_t>(i % 16));
  Write_image(folder, "64-files", *kd);

  Clear_KD(*kd);
  Add(*kd, "DAMAGED", 30000);
  // The damage goes straight into the image bytes after the last Add, so nothing here rescans or
  // sums them again before they are saved.
  uint8_t* entry = &kd->KD_image[Entry_offset(0)];
  entry[RC_byte] = 200;                  // more records than blocks
  entry[Blocks_byte + 3] = 250;          // a block beyond the data area
  kd->KD_image[Entry_offset(5)] = 0x20;  // neither free nor in use
  // Flipping all the bits makes the byte differ whatever it held.
  kd->KD_image[Checksum_table + 9] ^= 0xFF;
  Write_image(folder, "damaged", *kd);

  auto floppy = test::Blank_state(Floppy_80);
  Add(*floppy, "README", 3000);
  Add(*floppy, "GAME", 40000, 3);
  Add(*floppy, "EMPTY", 0);
  Write_image(folder, "floppy", *floppy);
  // Block numbers take two bytes here, low one first, so offset 3 is the high half of the second
  // number.
  floppy->Entry(0)[Blocks_byte + 3] = 0x01;  // block 0x0103, past the last
  floppy->Entry(1)[RC_byte] = 200;
  Write_image(folder, "floppy-damaged", *floppy);

  // Each seed is named by the text's second character and its length, as in h18 or b11; two texts
  // alike in both would share one file.
  for (const char* name : {"/home/u/readme.txt", "C:\\DIR.X\\x.tar.gz", "A.B.C", "/tmp/файл.txt", ".bashrc.bak"})
    Write(folder + "/names/" + std::string(1, name[1]) + std::to_string(std::string(name).size()), name,
          std::string(name).size());
  return 0;
}
