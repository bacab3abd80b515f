// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands on its document: New, Open, Save, the disk chooser, and the
// file commands (add, copy out, rename, delete, checksum repair, copy and paste of files,
// a drag out). Each asks the user through User_query, lets the document do the work, and
// reports on the window's controls.
// Historical names: Get_fn's name steps run through the rename dialog TForm1. Ours: the rest.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kd/add_file.h"
#include "kd/copy_out.h"
#include "kd/image_file.h"

class Image_document;
class Main_controls;
class QMimeData;
class QTemporaryDir;
class TForm1;
class User_query;

class Image_commands {
  Q_DECLARE_TR_FUNCTIONS(Image_commands)

 public:
  // query is the window's: a test may replace it. open_elsewhere brings the window that
  // holds the file at a path to the front and says whether there was one.
  Image_commands(Image_document& document, Main_controls& controls, User_query*& query,
                 std::function<bool(const std::string&)> open_elsewhere);
  ~Image_commands();

  // The rename dialog, made when first needed: most runs never use it.
  TForm1& Rename_dialog();
  // What the open and save dialogs offer next.
  const QString& Open_file_name() const { return open_file_name_; }
  const QString& Save_file_name() const { return save_file_name_; }

  void New();
  void Open();
  // Open of a file already chosen: when another window holds it, that window comes to the
  // front and this one asks nothing; else the read file replaces this image, if its changes
  // may go.
  void Open_image(const QString& path);
  void Save();
  // A blank floppy of 80 or 82 cylinders, after the question New asks.
  void New_floppy(int cylinders);
  // Another floppy's system area into this floppy, so that it boots.
  void Copy_system_area();
  // The disk chooser's choice: the disk left keeps its changes, disk k is shown.
  void Choose_disk(int k);

  void Add();
  // Host files, added in turn and reported once; false when a cancelled dialog stopped the
  // rest or the disk has no format.
  bool Add_host_files(const QStringList& paths);
  void Copy_out();
  void Rename();
  void Delete();
  void Check_checksums();
  // The selected files onto the clipboard, exact, and as host files too.
  void Copy_files_to_clipboard();
  // Adds copies of another image's files: asks before each name it replaces, checks the
  // room first, one step of the history.
  void Paste(std::vector<kd::File_copy> files);
  void Drag_out(const QList<int>& files);
  // Which window of which process a drag of files came from, as its data says it.
  QByteArray Drag_source() const;

 private:
  // Whether the image's changes may go: unchanged, or the user said so.
  bool Discard_confirmed();
  // Reads the whole file at path under the reader lock, with the progress bar; false, and
  // reported, when its size is no image's.
  bool Read_image_file(const QString& path, kd::File_bytes& file);
  bool Disk_refused();
  void Offer_to_format();
  // Adds one host file after its name steps; its outcome, reported by the caller, or none
  // when the user stopped it (then reported here).
  std::optional<kd::Add_outcome> Add_host_file(const QString& path);
  bool Resolve_name_clash(bool dialog_first);
  int Run_rename_dialog();
  // Asks before a host file that exists is replaced, unless it is the image's own file as
  // this editor last read or wrote it; false when the user says No.
  bool Replace_confirmed(const std::string& path, const QString& short_name, bool may_be_own);
  // Copies one file out to path, with the progress bar; Copy_out_file's result.
  int Copy_out(int slot, const QString& path, kd::Links links);
  void Copy_files_out(const QList<int>& files);
  void Delete_files(const QList<int>& files);
  // The files as the clipboard and a drag carry them: exact copies, and host files written
  // under their default names into a private folder; nullptr when one cannot be read.
  QMimeData* Files_data(const QList<int>& files);
  // The selected cells that hold a file, in listing order.
  QList<int> Selected_files() const;
  QString Host_name(int slot) const;
  QString Eleven_characters(int slot) const;

  Image_document& document_;
  Main_controls& controls_;
  User_query*& query_;
  std::function<bool(const std::string&)> open_elsewhere_;
  TForm1* form1_ = nullptr;  // a child of the window once made
  QString open_file_name_;
  QString save_file_name_;
  std::unique_ptr<QTemporaryDir> drag_folder_;  // files dragged out; gone when the program ends
  int drags_ = 0;
};
