// SPDX-License-Identifier: GPL-3.0-or-later
// One image as a window edits it, without any widget: the whole file's bytes, the chosen disk
// scanned, whether it changed, the history of undo and redo and the file it was last read
// from or written to; and the part of each command that changes them. The window shows a
// document and asks the user; a test drives one alone.
// No historical names: all ours.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "kd/add_file.h"
#include "kd/byte_runs.h"
#include "kd/deleted.h"
#include "kd/dir_repair.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/kd_state.h"

class Image_document {
 public:
  Image_document();

  // The chosen disk, scanned.
  kd::KD_state& State() { return *kd_; }
  const kd::KD_state& State() const { return *kd_; }
  int Disk() const { return disk_; }
  int Disks() const { return file_.empty() ? 1 : kd::Disk_count(file_); }
  // False for a disk never formatted that the user chose not to format: it lists nothing and
  // has no room.
  bool Disk_formatted() const { return disk_formatted_; }
  bool Is_floppy() const { return kd_->layout->is_floppy; }
  bool Changed() const { return kd_->KD_changed != 0; }
  void Set_changed(bool changed) { kd_->KD_changed = changed ? 1 : 0; }

  // A blank quasi-disk, unchanged, without history or file.
  void Clear();
  // A blank floppy of the layout (every byte 0xE5), unchanged, without history or file.
  void New_floppy(const kd::Layout& layout);
  // The file read whole from path becomes the document's, with disk 1 chosen and a new
  // history; false when disk 1 was never formatted.
  bool Take_file(kd::File_bytes file, const std::string& path);
  // The whole file, with the chosen disk's changes in it.
  const kd::File_bytes& Whole_file();
  // Whole_file() was written to path: that file is the document's now, unchanged.
  void Saved(const std::string& path);
  // The file the document was last read from or written to, as its path; empty for none.
  const std::string& Path() const { return path_; }
  // Whether the document holds the file at path (by its path or as the same file).
  bool Holds(const std::string& path) const;
  // Whether the file at path is the one the document last read or wrote, and as it left it.
  kd::Known_image_file::State State_of(const std::string& path) const;
  // Chooses disk k (the disk left keeps its changes until Save); false when it was never
  // formatted.
  bool Choose_disk(int k);
  // Formats the chosen disk, which was never formatted, as one step of the history (a
  // floppy becomes blank, as a new one).
  void Format_chosen_disk(const QString& step_text, const QList<int>& selected);
  // The system area of another floppy (its whole file) into this floppy, as one step.
  void Copy_system_area(const kd::File_bytes& floppy, const QString& step_text, const QList<int>& selected);

  // What a command changes on the chosen disk becomes one step of the history when Done is
  // called with the step's text and anything changed; each step keeps the selections before
  // and after it.
  class Step {
   public:
    Step(Image_document& document, QList<int> selected);
    void Done(const QString& text, QList<int> selected_after);

   private:
    Image_document& document_;
    int disk_;
    std::vector<uint8_t> before_;
    QList<int> selected_;
  };
  bool Can_undo() const { return done_ > 0; }
  bool Can_redo() const { return done_ < steps_.size(); }
  QString Undo_text() const { return Can_undo() ? steps_[done_ - 1].text : QString(); }
  QString Redo_text() const { return Can_redo() ? steps_[done_].text : QString(); }
  // Takes the last step back, or does the next one again: its disk chosen and scanned, the
  // document changed. The selection to show then.
  QList<int> Undo();
  QList<int> Redo();
  // What the history holds, in bytes.
  size_t History_bytes() const;

  // The commands' work on the chosen disk. Add: the host file under key, with the add's
  // progress. Rename: false when the name is taken. Delete: the files of these listed
  // slots. Repair: the number of sectors whose checksum was wrong. Undelete: deleted files
  // that Undelete_refusals refused none of, under user. Repair_directory: a plan made for the
  // chosen disk as it is; whether it changed anything.
  kd::Add_outcome Add(const kd::Slot& key, const std::string& host, const kd::Progress& starting,
                      const kd::Progress& progress);
  bool Rename(int slot, const kd::Slot& key);
  void Delete(const QList<int>& files);
  int32_t Repair_checksums();
  void Undelete(const std::vector<kd::Deleted_file>& files, uint8_t user);
  bool Repair_directory(const std::vector<kd::Repair>& plan);

  // Copies of the files of these listed slots, exact to their names and records, each read
  // once; none when one lacks an extent or a record.
  std::optional<std::vector<kd::File_copy>> Copies_of(const QList<int>& files);
  // Whether a copy's name is on the chosen disk already (in any entry).
  bool Name_taken(const kd::Slot& key);
  // What pasting the copies takes, and what is free once the names they replace are gone.
  struct Paste_room {
    kd::Room needed, free;
  };
  Paste_room Room_for(const std::vector<kd::File_copy>& files) const;
  // Adds the copies as kdtool cp does, each replacing its name; all or, on a failure, none.
  kd::Add_outcome Paste(const std::vector<kd::File_copy>& files);

 private:
  struct History_step {
    QString text;
    int disk;
    std::vector<kd::Byte_run> runs;
    QList<int> selected_before, selected_after;
  };
  // Puts the chosen disk into the state and scans it; a disk never formatted becomes the
  // blank listing without room (its bytes stay zero). Whether it was formatted.
  bool Scan_chosen_disk();
  // Makes the state one of this layout (the same object: dialogs hold it).
  void Use_layout(const kd::Layout& layout);
  void Apply(const History_step& step, bool undoing);

  std::unique_ptr<kd::KD_state> kd_;
  // Empty until a file is read or the whole file is asked for: a new document's one disk is
  // the state's image, and an idle editor holds no second copy of it.
  kd::File_bytes file_;
  int disk_ = 1;  // 1..Disks()
  bool disk_formatted_ = true;
  std::string path_;
  std::unique_ptr<kd::Known_image_file> own_file_;  // as the last Open or Save left it
  std::vector<History_step> steps_;
  size_t done_ = 0;  // steps_[0..done_) are done, the rest undone
};
