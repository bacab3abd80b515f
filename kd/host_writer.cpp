// SPDX-License-Identifier: GPL-3.0-or-later
// What host_writer's two sides share: collecting writes, committing one or a set.
#include "kd/host_writer.h"

#include <filesystem>

namespace kd {

void Host_writer::Write(const uint8_t* data, size_t n) {
  Fail_if_injected(Host_op::Write, path_);
  written_ += static_cast<int64_t>(n);
  if (collect_) {
    pending_.insert(pending_.end(), data, data + n);
    return;
  }
  if (pending_.empty() && n >= Io_piece) {  // large writes skip the buffer
    Write_all(data, n);
    return;
  }
  pending_.insert(pending_.end(), data, data + n);
  if (pending_.size() >= Io_piece) Flush();
}

void Host_writer::Flush() {
  Write_all(pending_.data(), pending_.size());
  pending_.clear();
}

std::string Host_writer::Commit() {
  if (!written_out_) Write_out();
  Rename_into_place();
  try {
    Sync_target_folder();
  } catch (const Host_error& e) {
    warning_ += (warning_.empty() ? "" : "; ") + path_ + " is in place, but its folder " +
                Folder_of(target_) + " may not be on disk yet: " + e.reason;
  }
  return warning_;
}

void Commit_all(const std::vector<Host_writer*>& writers) {
  for (Host_writer* writer : writers) writer->Write_out();
  const Signals_blocked held;
  // Each old file under a second name, so that a failure half-way can put them all back;
  // held, so that no other writer takes it for a killed one's meanwhile.
  std::vector<std::string> kept;
  std::vector<int> holds;
  for (const Host_writer* writer : writers) {
    kept.push_back(writer->Keep_old());
    bool missing = false;
    holds.push_back(kept.back().empty() ? -1 : Lock_host_file(kept.back(), false, {}, missing));
  }
  const auto remove_kept = [&](size_t from) {
    std::error_code error;
    for (size_t i = from; i < kept.size(); ++i)
      if (!kept[i].empty()) std::filesystem::remove(kept[i], error);
    for (int fd : holds)
      if (fd >= 0) Unlock_host_file(fd);
  };
  size_t placed = 0;
  try {
    for (; placed < writers.size(); ++placed) writers[placed]->Rename_into_place();
    for (const Host_writer* writer : writers) writer->Sync_target_folder();
  } catch (const Host_error&) {
    for (size_t i = 0; i < placed; ++i) writers[i]->Put_back(kept[i]);
    remove_kept(placed);
    throw;
  }
  remove_kept(0);
}
std::string Write_host_file(const std::string& path, const uint8_t* data, size_t n, Links links) {
  Host_writer writer(path, links);
  writer.Write(data, n);
  return writer.Commit();
}

}  // namespace kd
