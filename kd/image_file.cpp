// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/image_file.h"

#include <algorithm>
#include <cerrno>

namespace kd {
namespace {

// Checks, loads, saves, recognises and locks image files, leaving the transfer of bytes to
// Host_reader and Host_writer. Both ways of reading take the same path: stat decides the kind of
// file before the open, the size is then matched to a Layout, and only after that are bytes read.
// Load_image_file fills one buffer with the whole file, while Read_disks passes the disks one by
// one through a single KD_state. Loading and saving take no lock themselves, so holding an
// Image_lock around them is left to the caller.
constexpr int Piece = 256;  // progress is reported once per piece

// size and kinds matter for Wrong_size only; the other problems return from the switch before
// either is used.
std::string Problem_text(Image_problem problem, const std::string& path, int64_t size,
                         Image_kinds kinds) {
  switch (problem) {
    case Image_problem::Missing:
      return "no such image file: " + path;
    case Image_problem::Folder:
      return "the image is a folder: " + path;
    case Image_problem::Fifo:
      return "the image is a FIFO: " + path;
    case Image_problem::Not_a_file:
      return "the image is not a regular file or a device: " + path;
    case Image_problem::Wrong_size:
      break;
  }
  const std::string size_text = "size " + std::to_string(size) + "; accepted: 262,144 bytes or 2 to 16 times that";
  if (kinds == Image_kinds::Quasi_disks) return "not a quasi-disk image (" + size_text + "): " + path;
  return "not a quasi-disk or floppy image (" + size_text + ", 819,200 or 839,680 for a floppy): " + path;
}

// Refuses what cannot hold an image, before anything is opened (opening a FIFO could wait).
void Check_kind(const std::string& path) {
  switch (Kind_of(path)) {
    case Path_kind::Missing:
      throw Image_error(Image_problem::Missing, path);
    case Path_kind::Unknown:
      throw Host_error(Host_op::Open, path, errno);
    case Path_kind::Folder:
      throw Image_error(Image_problem::Folder, path);
    case Path_kind::Fifo:
      throw Image_error(Image_problem::Fifo, path);
    case Path_kind::Other:
    case Path_kind::Link:
      throw Image_error(Image_problem::Not_a_file, path);
    case Path_kind::Regular:
    case Path_kind::Device:
      return;
  }
}

}  // namespace

Image_error::Image_error(Image_problem problem, const std::string& path, int64_t size,
                         Image_kinds kinds)
    : std::runtime_error(Problem_text(problem, path, size, kinds)), problem(problem) {}

const Layout* File_layout(int64_t size, Image_kinds kinds) {
  if (size >= Image_size && size <= int64_t{Max_disks} * Image_size && size % Image_size == 0)
    return &Quasi_disk;
  const Layout* layout = Layout_of_size(size);
  return kinds == Image_kinds::Floppies_too && layout != nullptr && layout->is_floppy ? layout
                                                                                     : nullptr;
}

bool Is_formatted(std::span<const uint8_t> disk) {
  return std::any_of(disk.begin(), disk.end(), [](uint8_t b) { return b != 0; });
}

namespace {

// The layout of the disks of the opened file at path; refuses a size that is none.
const Layout& Layout_of(Host_reader& reader, const std::string& path, Image_kinds kinds) {
  const int64_t size = reader.Size();
  const Layout* layout = File_layout(size, kinds);
  if (layout == nullptr) {
    reader.Close();
    throw Image_error(Image_problem::Wrong_size, path, size, kinds);
  }
  return *layout;
}

}  // namespace

int Read_disks(const std::string& path, KD_state& kd, const Disk_sink& each_disk) {
  Check_kind(path);
  Host_reader reader(path);
  const Layout& layout = Layout_of(reader, path, Image_kinds::Floppies_too);
  // Layouts are compared by address; a kd that already has this one keeps its buffer, and Clear_KD
  // resets it.
  if (kd.layout != &layout) kd = KD_state(layout);
  Clear_KD(kd);
  const int disks = static_cast<int>(reader.Size() / layout.image_size);
  for (int k = 1; k <= disks; ++k) {
    // This overwrites the previous disk, so each_disk must take what it needs before it returns.
    // Only the image bytes change here: File_tab, Blok_map and the free counts are not rebuilt
    // from them.
    reader.Read_exact(kd.KD_image.data(), kd.KD_image.size());
    each_disk(k, disks);
  }
  reader.Close();
  return disks;
}

void Load_image_file(const std::string& path, File_bytes& file, const Progress& starting,
                     const Progress& progress, Image_kinds kinds) {
  Check_kind(path);
  Host_reader reader(path);
  // Called for its refusal alone: a wrong size throws here, while file is still untouched.
  Layout_of(reader, path, kinds);
  const int64_t size = reader.Size();
  file.resize(static_cast<size_t>(size));
  if (starting) starting(size);
  constexpr int Chunk = 0x10000;  // read in few system calls, report in small steps
  for (int64_t i = 0; i < size; i += Chunk) {
    const int64_t n = std::min<int64_t>(Chunk, size - i);  // a floppy ends in a part of one
    reader.Read_exact(&file[static_cast<size_t>(i)], static_cast<size_t>(n));
    // A full chunk gives 256 reports, and the last 32,768 bytes of an 819,200-byte floppy give
    // 128. Chunk and the accepted sizes are multiples of Piece, so the last report equals size.
    for (int64_t done = i + Piece; progress && done <= i + n; done += Piece) progress(done);
  }
  reader.Close();
}

std::string Save_image_file(const std::string& path, std::span<const uint8_t> bytes,
                            const Progress& progress, Target target, Backup backup) {
  Host_writer writer(path, Links::Follow, target, backup);
  for (size_t i = 0; i < bytes.size(); i += Piece) {
    writer.Write(&bytes[i], Piece);
    if (progress) progress(static_cast<int64_t>(i));
  }
  return writer.Commit();
}

std::unique_ptr<Known_image_file> Known_image_file::Remember(const std::string& path,
                                                           const File_bytes& bytes) {
  const auto identity = Identity_of(path);
  if (!identity) return nullptr;
  auto known = std::make_unique<Known_image_file>();
  known->path_ = path;
  known->identity_ = *identity;
  known->bytes_ = bytes;
  return known;
}

Known_image_file::State Known_image_file::State_of(const std::string& path) const {
  const auto now = Identity_of(path);
  if (!now || (path != path_ && !now->Same_file(identity_))) return State::Other;
  if (*now != identity_) return State::Changed;
  File_bytes on_disk;
  try {
    Load_image_file(path, on_disk, {}, {}, Image_kinds::Floppies_too);
  } catch (const std::runtime_error&) {
    return State::Changed;
  }
  return on_disk == bytes_ ? State::Unchanged : State::Changed;
}

Image_lock::Image_lock(const std::string& path, Lock_mode mode,
                       const std::function<void()>& waiting, Absent absent) {
  bool missing = false;
  fd_ = Lock_host_file(path, mode == Lock_mode::Exclusive, waiting, missing);
  if (missing && absent == Absent::Refuse) throw Image_error(Image_problem::Missing, path);
}

Image_lock::~Image_lock() {
  if (fd_ >= 0) Unlock_host_file(fd_);
}

}  // namespace kd
