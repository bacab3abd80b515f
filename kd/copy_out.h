// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file of the image as whole records, extent after extent.
// No historical names: Count_records, Copy_records, Copy_out_file, File_bytes_of and
// File_blocks are ours.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kd/host_writer.h"
#include "kd/kd_state.h"

namespace kd {

// Receives one 128-byte record of the file being copied out.
using Record_sink = std::function<void(const uint8_t* record)>;

// Sums RC over the extents 0, 1, 2, ... of the slot's file up to the first missing one
// (Cur_entry is its working place).
int32_t Count_records(KD_state& kd, int slot);

// Hands the records of the slot's file in order to sink, reporting the record number after
// each; total is what Count_records counted.
// Returns 0 when all total records were handed over (none for an empty file), 1 when an
// extent or a record was missing or extents lie beyond a gap in their numbers (the
// records before it were handed over).
int Copy_records(KD_state& kd, int slot, int32_t total, const Record_sink& sink,
                 const Progress& progress);

// Copies the slot's file of total records into the host file at path, written through a
// temporary file; the records before a missing one still make the file. Returns
// Copy_records' result; Host_error leaves any existing file at path untouched.
int Copy_out_file(KD_state& kd, int slot, int32_t total, const std::string& path,
                  const Progress& progress, Links links = Links::Follow);

// The records of a file as copy-out writes them: up to a missing extent or record.
std::vector<uint8_t> File_bytes_of(KD_state& kd, int slot);

// Its data blocks, extent after extent, in the order the extents list them.
std::vector<int> File_blocks(const KD_state& kd, int slot);

}  // namespace kd
