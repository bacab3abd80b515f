// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a host file's bytes into the image as a new file, and copies of files of another
// image with their exact names and records.
// Historical names, kept as they are: Add_blok_v_kat, Zap_buf, Zap_dir. Ours: the rest.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kd/kd_state.h"

namespace kd {

// Fills a buffer with exactly n bytes of the file being added; throws Host_error on failure.
using Byte_source = std::function<void(uint8_t* buffer, size_t n)>;

enum class Add_outcome { Ok, No_space, No_dir_space, Write_failed };

// Free space and free directory entries for a file of size bytes: Ok, No_space or
// No_dir_space; when both are short the directory wins, its text is the one left on screen.
Add_outcome Check_space(const KD_state& kd, int64_t size);

// Makes room for one more record in the extent being built: 0 on success, 1 when no
// block or directory entry is free.
int Add_blok_v_kat(KD_state& kd);

// Writes Rec_buf as the file's next record: 0 on success, 1 when no room was made.
int Zap_buf(KD_state& kd);

// Writes the file's last extent, and the empty closing extent after a full one: 0 or 1.
int Zap_dir(KD_state& kd);

// Copies size bytes from source into the image as the file named in Cur_entry, record by
// record (the last one zero-filled), into blocks that no entry in use lists (listed or
// not), reporting the bytes read after each full record.
// Returns 0 when the file was written, 1 when a write failed and the file was removed
// again. A Host_error from source removes the file, rescans and recomputes the checksums
// before it is passed on.
int Copy_host_file(KD_state& kd, const Byte_source& source, int64_t size, const Progress& progress);

// Adds the host file at path under the name key (it becomes Cur_entry): opens it, checks the space,
// calls copy_starting with its size, copies it, closes it, and ends with the closing
// refresh (Refresh_after_change), which callers do not repeat. Host_error on failure; once
// the space was checked the refresh has been done before it is thrown.
Add_outcome Add_host_file(KD_state& kd, const Slot& key, const std::string& path,
                          const Progress& copy_starting, const Progress& progress);

// Adds bytes held in memory under the name key, as Add_host_file does a host file's:
// checks the space, copies, and ends with the closing refresh.
Add_outcome Add_file_bytes(KD_state& kd, const Slot& key, const std::vector<uint8_t>& bytes,
                           const Progress& progress);

// Whether any entry holds the key, listed or not (an extent whose first extent is gone):
// adding under it would make one file of both. Remove_name frees every such entry.
bool Name_taken(KD_state& kd, const Slot& key);
void Remove_name(KD_state& kd, const Slot& key);

// A file of an image as a copy between images carries it: its user, name and extension
// (the key's first 12 bytes; the rest zero) and its whole records.
struct File_copy {
  Slot key{};
  std::vector<uint8_t> records;
};

// What adding the copies takes: K of blocks and directory entries.
struct Room {
  int32_t k = 0, entries = 0;
};
Room Room_for(const Layout& layout, const std::vector<File_copy>& files);

// Adds the copies in the order of their keys, whatever order they come in, each after
// every entry of its name is removed: the same files always give the same image. Stops at
// the first that fails, its key in failed; the caller keeps the image as it was before.
Add_outcome Add_copies(KD_state& kd, std::vector<File_copy> files, Slot* failed = nullptr);

}  // namespace kd
