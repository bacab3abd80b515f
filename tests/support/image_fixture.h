// SPDX-License-Identifier: GPL-3.0-or-later
// Builds small quasi-disk images in code for the tests.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kd/add_file.h"
#include "kd/host_file.h"
#include "kd/kd_state.h"

namespace kd::test {

// A fresh blank state on the heap (the image is 256 K); a floppy all 0xE5 bytes.
std::unique_ptr<KD_state> Blank_state(const Layout& layout = Quasi_disk);

// Writes directory entry e (directory order) with the given header and block numbers (of
// the state's layout). name and ext are blank-filled; bytes 13 and 14 are 0.
void Put_entry(KD_state& kd, int e, uint8_t user, const std::string& name, const std::string& ext,
               uint8_t ex, uint8_t rc, std::initializer_list<int> blocks = {});

// The 12-byte file key (user, blank-filled name and ext) as a slot.
Slot Key(uint8_t user, const std::string& name, const std::string& ext);

// Offset of record r (0..7) of block b.
int32_t Record_offset(int block, int record);

// Fills record r of block b with one byte value.
void Fill_record(KD_state& kd, int block, int record, uint8_t value);

// n bytes of a repeatable pattern, so that a misplaced record shows.
std::vector<uint8_t> Pattern(size_t n, unsigned seed = 1);

// Adds bytes under the given name as the add command does after its name step: space
// checks, copy, closing refresh.
Add_outcome Add_bytes(KD_state& kd, const std::string& name, const std::string& ext,
                      const std::vector<uint8_t>& bytes, uint8_t user = 0);

// The file's records as copy-out hands them over, or nullopt when copy-out fails.
std::optional<std::vector<uint8_t>> Copy_out_bytes(KD_state& kd, int slot);

// Occupies directory entries with empty files of user 15 until only `left` are free.
void Leave_free_entries(KD_state& kd, int left);

// A disk with every kind of block owner, for the disk map: A.COM of two extents (a full one
// from block 2, then one block), two free blocks, B.TXT in two blocks, C.TXT claiming B's
// second block and one past the last data block, D.DAT with no first extent 8 blocks after
// B's first; on a quasi-disk, a sector of B's first block with a wrong checksum. Scanned.
std::unique_ptr<KD_state> Disk_with_every_owner(const Layout& layout);

// A fresh folder under the system's temporary folder, removed with its content.
class Temp_dir {
 public:
  Temp_dir();
  ~Temp_dir();
  // In UTF-8, as kdtool takes paths.
  std::string Path(const std::string& name) const { return Path_text(root_ / Host_path(name)); }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Whether a writer left temporary files or backups anywhere under folder; Windows' lock
// files (.NAME.kdlock) stay by design.
bool Temp_files_in(const std::filesystem::path& folder);

// A file by its path in UTF-8.
void Write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Read_file(const std::string& path);

}  // namespace kd::test
