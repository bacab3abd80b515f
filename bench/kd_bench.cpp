// Core benchmarks: the directory scan and the checksum table.
#include <benchmark/benchmark.h>

#include <memory>

#include "kd/checksum.h"
#include "kd/directory.h"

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

}  // namespace
