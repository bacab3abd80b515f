// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/mount_image.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "cli/kdtool_disks.h"
#include "cli/kdtool_host.h"
#include "cli/kdtool_images.h"
#include "cli/kdtool_names.h"
#include "kd/add_file.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/names.h"
#include "kd/rename_delete.h"

namespace kdtool {
namespace {

// The name a file of the key has in its folder: its host name, as unpack writes it.
std::string Shown_name(const kd::Slot& key, kd::Code_page page) {
  return Shown_text(kd::Default_host_name(key), page);
}

// Whether the shown name of key is name, or name in capitals (as add makes a host name).
bool Named(const kd::Slot& key, const Place& place, kd::Code_page page) {
  if (key[kd::User_byte] != place.user) return false;
  const std::string shown = Shown_name(key, page);
  return shown == place.name || shown == Capitals(place.name, page);
}

// The listed slot of the file a place names: the first whose host name is the name as
// given, else the first whose host name is the name in capitals; -1 when none is.
int Slot_at(const kd::KD_state& kd, const Place& place, kd::Code_page page) {
  int in_capitals = -1;
  for (int l : Listed_files(kd)) {
    if (!Named(kd.File_tab[l], place, page)) continue;
    if (Shown_name(kd.File_tab[l], page) == place.name) return l;
    if (in_capitals < 0) in_capitals = l;
  }
  return in_capitals;
}

// A file's key without its first extent's counts: what add and ren take.
kd::Slot Key_of(const kd::KD_state& kd, int slot) {
  kd::Slot key = kd.File_tab[slot];
  std::fill(key.begin() + kd::File_key_size, key.end(), 0);
  return key;
}

bool Same_key(const kd::Slot& a, const kd::Slot& b) {
  return kd::Same_file_key(a.data(), b.data());
}

// "u1" to "u15", the folders of user areas 1 to 15 as unpack names them: the user; else 0.
uint8_t Folder_user(const std::string& name) {
  for (uint8_t n = 1; n < 16; ++n)
    if (name == "u" + std::to_string(n)) return n;
  return 0;
}

}  // namespace

Mount_image::Mount_image(std::string path, Args args, bool read_only)
    : path_(std::move(path)), args_(std::move(args)), read_only_(read_only) {
  Refresh();
}

Place Mount_image::Place_of(const std::string& path) {
  const size_t second = path.find('/', 1);
  const std::string first =
      path.substr(1, second == std::string::npos ? std::string::npos : second - 1);
  const uint8_t user = Folder_user(first);
  if (second == std::string::npos) return user > 0 ? Place{user, ""} : Place{0, first};
  const std::string rest = path.substr(second + 1);
  if (user == 0 || rest.find('/') != std::string::npos) throw Mount_refusal{ENOENT};
  return {user, rest};
}

void Mount_image::Refresh() {
  if (kd_ && identity_ && identity_ == kd::Identity_of(path_)) return;
  // Read under the readers' lock, so that a file rewritten in place is never seen half-written.
  const auto lock = Lock_image(path_, kd::Lock_mode::Shared, args_);
  identity_ = kd::Identity_of(path_);
  kd_ = Load_disk(path_, args_).kd;
}

const kd::KD_state& Mount_image::State() {
  Refresh();
  return *kd_;
}

Open_file* Mount_image::Pending(const Place& place) {
  for (Open_file& file : open_)
    if (file.changed && !file.removed && Named(file.key, place, args_.names)) return &file;
  return nullptr;
}

bool Mount_image::Has_files(uint8_t user) {
  Refresh();
  for (int l : Listed_files(*kd_))
    if (kd_->File_tab[l][kd::User_byte] == user) return true;
  for (const Open_file& file : open_)
    if (file.changed && !file.removed && file.key[kd::User_byte] == user) return true;
  return false;
}

bool Mount_image::Folder_exists(uint8_t user) {
  return user == 0 || made_folders_.count(user) || Has_files(user);
}

std::optional<Node> Mount_image::Node_at(const Place& place) {
  Refresh();
  if (!Folder_exists(place.user)) return std::nullopt;
  if (place.name.empty()) return Node{true, 0};
  if (const int slot = Slot_at(*kd_, place, args_.names); slot >= 0)
    return Node{false, int64_t{kd::Count_records(*kd_, slot)} * kd::Record_size};
  if (const Open_file* file = Pending(place))
    return Node{false, static_cast<int64_t>(file->bytes.size())};
  return std::nullopt;
}

std::vector<std::string> Mount_image::Names_in(uint8_t user) {
  Refresh();
  if (!Folder_exists(user)) throw Mount_refusal{ENOENT};
  std::set<std::string> seen;  // a second file of one host name stays hidden, as unpack refuses it
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) {
    if (seen.insert(name).second) names.push_back(name);
  };
  for (int l : Listed_files(*kd_))
    if (kd_->File_tab[l][kd::User_byte] == user) add(Shown_name(kd_->File_tab[l], args_.names));
  for (const Open_file& file : open_)
    if (file.changed && !file.removed && file.key[kd::User_byte] == user)
      add(Shown_name(file.key, args_.names));
  for (uint8_t n = 1; user == 0 && n < 16; ++n)
    if (Folder_exists(n)) add("u" + std::to_string(n));
  return names;
}

struct stat Mount_image::Attributes(const Node& node) const {
  struct stat image {};
  if (stat(path_.c_str(), &image) != 0) throw Mount_refusal{EIO};
  struct stat st = image;
  mode_t mode = image.st_mode & (read_only_ ? 0444 : 0666);
  if (node.folder) mode |= (mode & 0444) >> 2;  // searchable where readable
  st.st_mode = (node.folder ? S_IFDIR : S_IFREG) | mode;
  st.st_nlink = node.folder ? 2 : 1;
  st.st_size = node.size;
  st.st_blocks = (node.size + 511) / 512;
  return st;
}

kd::Slot Mount_image::New_key(const Place& place) const {
  try {
    return Parse_name(std::to_string(place.user) + ":" + place.name, true, args_.names);
  } catch (const Failure& e) {
    const std::string why = e.what();
    const bool too_long = why.starts_with("name longer") || why.starts_with("extension longer");
    throw Mount_refusal{too_long ? ENAMETOOLONG : EINVAL};
  }
}

Open_file& Mount_image::Open(const Place& place, bool write, bool truncate) {
  if (write && read_only_) throw Mount_refusal{EROFS};
  Refresh();
  Open_file file{{}, {}, write, truncate};
  if (const int slot = Slot_at(*kd_, place, args_.names); slot >= 0) {
    file.key = Key_of(*kd_, slot);
    if (!truncate) file.bytes = kd::File_bytes_of(*kd_, slot);
  } else if (const Open_file* pending = Pending(place)) {
    file.key = pending->key;
    if (!truncate) file.bytes = pending->bytes;
  } else {
    throw Mount_refusal{ENOENT};
  }
  return open_.emplace_back(std::move(file));
}

Open_file& Mount_image::Create(const Place& place) {
  if (read_only_) throw Mount_refusal{EROFS};
  const kd::Slot key = New_key(place);
  if (!Folder_exists(place.user)) throw Mount_refusal{ENOENT};
  Open_file& file = open_.emplace_back(Open_file{key, {}, true, true});
  try {
    Check_room(file, 0);  // an empty file takes a directory entry too
  } catch (...) {
    Close(file);
    throw;
  }
  return file;
}

void Mount_image::Close(Open_file& file) {
  open_.remove_if([&](const Open_file& f) { return &f == &file; });
}

void Mount_image::Check_room(const Open_file& file, size_t size) {
  Refresh();
  kd::KD_state after = *kd_;  // the disk once the file's old content is gone
  if (kd::Name_taken(after, file.key)) kd::Remove_name(after, file.key);
  const kd::Room room =
      kd::Room_for(*after.layout, {kd::File_copy{file.key, std::vector<uint8_t>(size)}});
  if (room.k > after.Free_K || room.entries > after.Free_dir) throw Mount_refusal{ENOSPC};
}

void Mount_image::Resize(Open_file& file, size_t size) {
  if (!file.writable) throw Mount_refusal{EBADF};
  if (size > file.bytes.size()) {
    try {
      Check_room(file, size);
    } catch (const Mount_refusal& refusal) {
      file.failure = refusal.error;  // never goes in cut short
      throw;
    }
  }
  file.bytes.resize(size);
  file.changed = true;
}

void Mount_image::Commit(Open_file& file) {
  if (file.failure != 0) throw Mount_refusal{file.failure};
  if (!file.changed || file.removed) return;
  Args args = args_;
  args.flags.push_back("--replace");
  static uint8_t none;  // an empty file's bytes: fmemopen wants a buffer
  std::FILE* in = fmemopen(file.bytes.empty() ? &none : file.bytes.data(), file.bytes.size(), "rb");
  if (in == nullptr) throw Mount_refusal{ENOMEM};
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
  args.in = in;
  try {
    Change_disk(path_, args, [&](Disk_image& image) {
      try {
        Add_host(*image.kd, "-", file.key, args);
      } catch (const Failure&) {  // the room ran out: the image stays as it was
        throw Mount_refusal{ENOSPC};
      }
    });
  } catch (const Mount_refusal& refusal) {
    file.failure = refusal.error;
    throw;
  }
  file.changed = false;
}

void Mount_image::Truncate(const Place& place, size_t size) {
  Open_file& file = Open(place, true, false);
  try {
    Resize(file, size);
    Commit(file);
  } catch (...) {
    Close(file);
    throw;
  }
  Close(file);
}

void Mount_image::Rename(const Place& from, const Place& to, bool replace) {
  if (from.name.empty() || to.name.empty()) throw Mount_refusal{EPERM};  // a user area's folder
  if (read_only_) throw Mount_refusal{EROFS};
  const kd::Slot key = New_key(to);
  if (!Folder_exists(to.user)) throw Mount_refusal{ENOENT};
  kd::Slot old{};
  if (Slot_at(*kd_, from, args_.names) >= 0) {
    Change_disk(path_, args_, [&](Disk_image& image) {
      kd::KD_state& kd = *image.kd;
      const int slot = Slot_at(kd, from, args_.names);
      if (slot < 0) throw Mount_refusal{ENOENT};
      old = Key_of(kd, slot);
      if (Same_key(old, key)) return;
      if (kd::Name_taken(kd, key) && !replace) throw Mount_refusal{EEXIST};
      if (kd::Name_taken(kd, key)) kd::Remove_name(kd, key);
      kd::Rename_file(kd, kd::Listed_slot(kd, old), key);
    });
  } else if (const Open_file* pending = Pending(from)) {
    old = pending->key;
  } else {
    throw Mount_refusal{ENOENT};
  }
  for (Open_file& file : open_)  // an open file follows its name, as on any file system
    if (Same_key(file.key, old)) file.key = key;
}

void Mount_image::Remove(const Place& place) {
  if (read_only_) throw Mount_refusal{EROFS};
  if (place.name.empty()) throw Mount_refusal{EISDIR};
  Refresh();
  kd::Slot key{};
  if (Slot_at(*kd_, place, args_.names) >= 0) {
    Change_disk(path_, args_, [&](Disk_image& image) {
      const int slot = Slot_at(*image.kd, place, args_.names);
      if (slot < 0) throw Mount_refusal{ENOENT};
      key = Key_of(*image.kd, slot);
      kd::Delete_file(*image.kd, slot);
    });
  } else if (const Open_file* pending = Pending(place)) {
    key = pending->key;
  } else {
    throw Mount_refusal{ENOENT};
  }
  for (Open_file& file : open_)  // what is still written to it goes nowhere
    if (Same_key(file.key, key)) file.removed = true;
}

void Mount_image::Make_folder(const Place& place) {
  if (!place.name.empty()) throw Mount_refusal{EPERM};  // only the folders of user areas 1 to 15
  if (read_only_) throw Mount_refusal{EROFS};
  if (Folder_exists(place.user)) throw Mount_refusal{EEXIST};
  made_folders_.insert(place.user);
}

void Mount_image::Remove_folder(const Place& place) {
  if (!place.name.empty()) throw Mount_refusal{ENOTDIR};
  if (place.user == 0) throw Mount_refusal{EBUSY};
  if (read_only_) throw Mount_refusal{EROFS};
  if (!Folder_exists(place.user)) throw Mount_refusal{ENOENT};
  if (Has_files(place.user)) throw Mount_refusal{ENOTEMPTY};
  made_folders_.erase(place.user);
}

}  // namespace kdtool
