// SPDX-License-Identifier: GPL-3.0-or-later
// The table of sector checksums at the top of the image.
// Historical name, kept as it is: KS_kd.
#pragma once

#include <vector>

#include "kd/kd_state.h"

namespace kd {

// Recomputes the checksum of every sector, repairs each table entry that differs,
// and returns the number of sectors repaired (0..1888).
int32_t KS_kd(KD_state& kd);

// The sum of sector s's bytes modulo 256: what both bytes of its table entry should hold.
uint8_t Sector_checksum(const KD_state& kd, int s);

// The sectors (0..1887, in order) whose table entries differ from their checksums;
// nothing changes. Sector s is record s % 8 of block s / 8.
std::vector<int> Wrong_sectors(const KD_state& kd);

}  // namespace kd
