// SPDX-License-Identifier: GPL-3.0-or-later
// The table of sector checksums at the top of the image.
// Historical name, kept as it is: KS_kd.
#pragma once

#include "kd/kd_state.h"

namespace kd {

// Recomputes the checksum of every sector, repairs each table entry that differs,
// and returns the number of sectors repaired (0..1888).
int32_t KS_kd(KD_state& kd);

}  // namespace kd
