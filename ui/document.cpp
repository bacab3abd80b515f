// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/document.h"

#include <algorithm>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"

namespace {

constexpr size_t History_limit = 1000;  // steps; the oldest go first

}  // namespace

// The state is allocated once, and later layouts are assigned into it, so references from State()
// stay valid as long as the document lives.
Image_document::Image_document() : kd_(std::make_unique<kd::KD_state>()) { Clear(); }

// Layouts are compared by address, so callers must pass the shared layout objects; a copy with
// equal values would reset the state. The changed flag is carried over, since a switch of layout
// is not an edit.
void Image_document::Use_layout(const kd::Layout& layout) {
  if (kd_->layout == &layout) return;
  const uint8_t changed = kd_->KD_changed;
  *kd_ = kd::KD_state(layout);
  kd::Clear_KD(*kd_);  // the layout's totals, which a scan leaves as they are
  kd_->KD_changed = changed;
}

void Image_document::Clear() {
  Use_layout(kd::Quasi_disk);
  // Needed even after Use_layout, which returns at once when the document already has the
  // quasi-disk's layout and would leave the old contents.
  kd::Clear_KD(*kd_);
  kd_->KD_changed = 0;
  file_ = kd::File_bytes();  // and its buffer freed
  disk_ = 1;
  disk_formatted_ = true;
  steps_.clear();
  done_ = 0;
  path_.clear();
  own_file_.reset();
}

void Image_document::New_floppy(const kd::Layout& layout) {
  Clear();
  // Follows Clear, which always goes back to the quasi-disk's layout.
  Use_layout(layout);
  kd::Blank_floppy(*kd_);
  kd_->KD_changed = 0;
}

bool Image_document::Take_file(kd::File_bytes file, const std::string& path) {
  // The result is dereferenced, so the caller must pass a file of a size for which File_layout has
  // a layout.
  Use_layout(*kd::File_layout(static_cast<int64_t>(file.size())));
  path_ = path;
  // Must come before the move on the next line, which takes the bytes away from file.
  own_file_ = kd::Known_image_file::Remember(path, file);
  file_ = std::move(file);
  disk_ = 1;
  steps_.clear();
  done_ = 0;
  return Scan_chosen_disk();
}

// Edits go to the state's image, and file_ lags behind until this copies the chosen disk back.
// Call it before disk_ changes, or the edits would land on another disk's bytes. For a document
// without a file it first makes a file of exactly one disk.
const kd::File_bytes& Image_document::Whole_file() {
  if (file_.empty()) file_.resize(kd_->KD_image.size());
  std::copy(kd_->KD_image.begin(), kd_->KD_image.end(), kd::Disk(file_, disk_).begin());
  return file_;
}

void Image_document::Saved(const std::string& path) {
  path_ = path;
  // Remembers file_ as it stands, so Whole_file must have run after the last edit. The history is
  // kept: steps can still be undone after a save.
  own_file_ = kd::Known_image_file::Remember(path, file_);
  kd_->KD_changed = 0;
}

bool Image_document::Holds(const std::string& path) const {
  return State_of(path) != kd::Known_image_file::State::Other;
}

kd::Known_image_file::State Image_document::State_of(const std::string& path) const {
  return own_file_ ? own_file_->State_of(path) : kd::Known_image_file::State::Other;
}

// Reads from file_ over the state's image, so edits not yet put back by Whole_file would be lost;
// Choose_disk and Apply call that first.
bool Image_document::Scan_chosen_disk() {
  const auto disk = kd::Disk(file_, disk_);
  disk_formatted_ = kd::Is_formatted(disk);
  if (disk_formatted_) {
    std::copy(disk.begin(), disk.end(), kd_->KD_image.begin());
    kd::Read_dir_kd(*kd_);
    return true;
  }
  // The blank listing; the disk itself stays zero bytes.
  const uint8_t changed = kd_->KD_changed;
  kd::Clear_KD(*kd_);
  // Whole_file later copies this image into the file. Zeros keep the disk unformatted there,
  // whatever Clear_KD put in the image.
  std::fill(kd_->KD_image.begin(), kd_->KD_image.end(), 0);
  // Looking at an unformatted disk is not an edit, so the flag is as it was before.
  kd_->KD_changed = changed;
  return false;
}

bool Image_document::Choose_disk(int k) {
  Whole_file();
  disk_ = k;
  return Scan_chosen_disk();
}

void Image_document::Format_chosen_disk(const QString& step_text, const QList<int>& selected) {
  // As the snapshot holds the zero bytes, undoing this step makes the disk unformatted again when
  // Apply rescans it.
  Step step(*this, selected);  // from the disk as it is: zero bytes
  if (Is_floppy()) {
    kd::Blank_floppy(*kd_);  // formatted, and so changed
  } else {
    kd::Clear_KD(*kd_);
  }
  // Set by hand, because no scan follows that would find it out.
  disk_formatted_ = true;
  step.Done(step_text, selected);
}

void Image_document::Copy_system_area(const kd::File_bytes& floppy, const QString& step_text,
                                      const QList<int>& selected) {
  Step step(*this, selected);
  kd::Copy_system_area(*kd_, floppy);
  kd_->KD_changed = 1;
  step.Done(step_text, selected);
}

// Copies the whole image before the command runs. The chosen disk must stay the same until Done,
// which compares this copy with the current image. A Step destroyed without Done leaves no trace
// in the history.
Image_document::Step::Step(Image_document& document, QList<int> selected)
    : document_(document),
      disk_(document.disk_),
      before_(document.kd_->KD_image.begin(), document.kd_->KD_image.end()),
      selected_(std::move(selected)) {}

void Image_document::Step::Done(const QString& text, QList<int> selected_after) {
  auto runs = kd::Changed_runs(before_, document_.kd_->KD_image);
  // A command that changed no byte adds no step and leaves the undone steps available for redo.
  if (runs.empty()) return;
  auto& steps = document_.steps_;
  // With 5 steps of which 2 were undone, done_ is 3: the last two are dropped and the new step
  // becomes the fourth.
  steps.resize(document_.done_);  // what was undone is gone
  steps.push_back({text, disk_, std::move(runs), selected_, std::move(selected_after)});
  if (steps.size() > History_limit) steps.erase(steps.begin());
  document_.done_ = steps.size();
}

// Works on file_ rather than on the state, because the step may belong to a disk other than the
// chosen one. Whole_file first saves the current disk's edits, then the runs are applied to the
// step's disk, and the scan loads the result.
void Image_document::Apply(const History_step& step, bool undoing) {
  Whole_file();
  disk_ = step.disk;
  kd::Apply_runs(kd::Disk(file_, disk_), step.runs, undoing);
  Scan_chosen_disk();
  // Set after the scan, and for an undo too: going back to the bytes last saved still counts as
  // changed.
  kd_->KD_changed = 1;
}

QList<int> Image_document::Undo() {
  // Requires Can_undo. With done_ at 3 this takes steps_[2] and leaves 2, the index from which
  // Redo would take the same step again.
  const History_step& step = steps_[--done_];
  Apply(step, true);
  return step.selected_before;
}

QList<int> Image_document::Redo() {
  const History_step& step = steps_[done_++];
  Apply(step, false);
  return step.selected_after;
}

size_t Image_document::History_bytes() const {
  size_t total = 0;
  // Counts each step's own structure and its runs, but not the separate storage of its text and
  // selection lists.
  for (const History_step& step : steps_) total += sizeof step + kd::Run_bytes(step.runs);
  return total;
}

// Records no history, and neither do Rename, Delete, Repair_checksums and Paste: the caller puts a
// Step around the call.
kd::Add_outcome Image_document::Add(const kd::Slot& key, const std::string& host,
                                    const kd::Progress& starting, const kd::Progress& progress) {
  return kd::Add_host_file(*kd_, key, host, starting, progress);
}

bool Image_document::Rename(int slot, const kd::Slot& key) { return kd::Rename_file(*kd_, slot, key); }

void Image_document::Delete(const QList<int>& files) {
  std::vector<kd::Slot> keys;  // each delete rescans: the slots move, the keys stay
  for (int slot : files) keys.push_back(kd_->File_tab[slot]);
  // A key that Listed_slot no longer finds gives a negative slot and is passed over.
  for (const kd::Slot& key : keys)
    if (const int slot = kd::Listed_slot(*kd_, key); slot >= 0) kd::Delete_file(*kd_, slot);
}

int32_t Image_document::Repair_checksums() { return kd::KS_kd(*kd_); }

void Image_document::Undelete(const std::vector<kd::Deleted_file>& files, uint8_t user) {
  kd::Undelete(*kd_, files, user);
}

bool Image_document::Repair_directory(const std::vector<kd::Repair>& plan) {
  return kd::Apply_repairs(*kd_, plan);
}

std::optional<std::vector<kd::File_copy>> Image_document::Copies_of(const QList<int>& files) {
  std::vector<kd::File_copy> copies;
  for (int slot : files) {
    kd::File_copy copy;
    std::copy_n(kd_->File_tab[slot].begin(), kd::File_key_size, copy.key.begin());
    const auto keep = [&](const uint8_t* record) {
      copy.records.insert(copy.records.end(), record, record + kd::Record_size);
    };
    if (kd::Copy_records(*kd_, slot, kd::Count_records(*kd_, slot), keep, [](int64_t) {}) != 0)
      return std::nullopt;
    copies.push_back(std::move(copy));
  }
  return copies;
}

bool Image_document::Name_taken(const kd::Slot& key) { return kd::Name_taken(*kd_, key); }

Image_document::Paste_room Image_document::Room_for(const std::vector<kd::File_copy>& files) const {
  // The names are removed from a copy of the whole state, so asking for the room changes nothing
  // on the disk. With 10 free and a file of 4 to be replaced, the free room reported is 14.
  kd::KD_state after_removals = *kd_;
  for (const kd::File_copy& file : files)
    if (kd::Name_taken(after_removals, file.key)) kd::Remove_name(after_removals, file.key);
  return {kd::Room_for(*kd_->layout, files), {after_removals.Free_K, after_removals.Free_dir}};
}

kd::Add_outcome Image_document::Paste(const std::vector<kd::File_copy>& files) {
  // Kept whole because adding can fail after some names were already replaced. Putting the bytes
  // back and reading the directory again makes the listing and the totals match them.
  const std::vector<uint8_t> before(kd_->KD_image.begin(), kd_->KD_image.end());
  const kd::Add_outcome outcome = kd::Add_copies(*kd_, files);
  if (outcome != kd::Add_outcome::Ok) {  // a damaged directory had less room than it said
    std::copy(before.begin(), before.end(), kd_->KD_image.begin());
    kd::Read_dir_kd(*kd_);
  }
  return outcome;
}
