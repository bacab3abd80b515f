// SPDX-License-Identifier: GPL-3.0-or-later
// Core benchmarks: the directory scan, the checksum table, adding and copying out, and
// saving with and without syncs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kd/add_file.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/image_file.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"

namespace {

std::unique_ptr<kd::KD_state> Full_directory() {
  auto kd = std::make_unique<kd::KD_state>();
  kd::Clear_KD(*kd);
  for (int e = 0; e < kd::Dir_entries; ++e) {
    uint8_t* entry = &kd->KD_image[kd::Entry_offset(e)];
    entry[0] = static_cast<uint8_t>(e % 16);
    for (int i = 1; i < 12; ++i) entry[i] = static_cast<uint8_t>('A' + (e + i) % 26);
    entry[12] = 0;
    entry[15] = 24;
    entry[16] = entry[17] = entry[18] = static_cast<uint8_t>(2 + e);
  }
  return kd;
}

void BM_Read_dir_kd(benchmark::State& state) {
  auto kd = Full_directory();
  for (auto _ : state) {
    kd::Read_dir_kd(*kd);
    benchmark::DoNotOptimize(kd->Free_K);
  }
}
BENCHMARK(BM_Read_dir_kd);

void BM_KS_kd(benchmark::State& state) {
  auto kd = Full_directory();
  for (auto _ : state) {
    kd->KD_image[kd::Checksum_table] ^= 1;  // one repair per call
    benchmark::DoNotOptimize(kd::KS_kd(*kd));
  }
}
BENCHMARK(BM_KS_kd);

constexpr int64_t Largest_file = 239616;  // fills a blank image

// Adds the largest file to a blank image, as the add command does after its name step.
void Add_largest(kd::KD_state& kd, const std::vector<uint8_t>& bytes) {
  kd::Clear_KD(kd);
  kd::test::Add_bytes(kd, "", "", bytes);
}

void BM_Add_largest_file(benchmark::State& state) {
  auto kd = std::make_unique<kd::KD_state>();
  const std::vector<uint8_t> bytes(Largest_file, 0x5A);
  for (auto _ : state) {
    Add_largest(*kd, bytes);
    benchmark::DoNotOptimize(kd->Free_K);
  }
}
BENCHMARK(BM_Add_largest_file)->Unit(benchmark::kMicrosecond);

void BM_Copy_out_largest_file(benchmark::State& state) {
  auto kd = std::make_unique<kd::KD_state>();
  Add_largest(*kd, std::vector<uint8_t>(Largest_file, 0x5A));
  std::vector<uint8_t> out(Largest_file);
  for (auto _ : state) {
    size_t pos = 0;
    const int32_t total = kd::Count_records(*kd, 0);
    kd::Copy_records(
        *kd, 0, total,
        [&](const uint8_t* record) {
          std::memcpy(out.data() + pos, record, kd::Record_size);
          pos += kd::Record_size;
        },
        [](int64_t) {});
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Copy_out_largest_file)->Unit(benchmark::kMicrosecond);

// What saving a file of eight disks costs with its syncs (the file before its rename, the
// folder after), against the same bytes written and renamed without them.
void BM_Save_synced(benchmark::State& state) {
  const kd::test::Temp_dir dir;
  const std::vector<uint8_t> bytes(8 * kd::Image_size, 0xE5);
  for (auto _ : state) kd::Save_image_file(dir.Path("r.bin"), bytes);
}
BENCHMARK(BM_Save_synced)->Unit(benchmark::kMicrosecond);

void BM_Save_unsynced(benchmark::State& state) {
  const kd::test::Temp_dir dir;
  const std::vector<uint8_t> bytes(8 * kd::Image_size, 0xE5);
  const std::string temp = dir.Path(".r.bin.tmp"), path = dir.Path("r.bin");
  for (auto _ : state) {
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
    close(fd);
    rename(temp.c_str(), path.c_str());
  }
}
BENCHMARK(BM_Save_unsynced)->Unit(benchmark::kMicrosecond);

}  // namespace
