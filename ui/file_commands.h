// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands on the files inside its image: add, copy out, rename, delete,
// copy and paste of files, a drag out, and what is dropped on the grid (host files, or
// another window's files). Each asks the user through User_query, lets the document do the
// work, and reports on the window's controls. The commands on the image as a whole are
// Image_commands'.
// Historical names: Get_fn's name steps run through the rename dialog TForm1. Ours: the rest.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kd/add_file.h"
#include "kd/host_writer.h"

class Command_context;
class Image_document;
class Main_controls;
class QMimeData;
class QTemporaryDir;
class TForm1;
class User_query;

class File_commands {
  Q_DECLARE_TR_FUNCTIONS(File_commands)

 public:
  // open_image opens a host file as Open opens the file its dialog chose.
  File_commands(Command_context& context, std::function<void(const QString&)> open_image);
  ~File_commands();

  // The rename dialog, made when first needed: most runs never use it.
  TForm1& Rename_dialog();

  void Add();
  void Copy_out();
  void Rename();
  void Delete();
  // The selected files onto the clipboard, exact, and as host files too.
  void Copy_files_to_clipboard();
  // The clipboard's exact files onto the chosen disk, or its host files as a drop adds them.
  void Paste_from_clipboard();
  // Host files dropped on the grid: one image opens, other files are added in turn.
  void Drop_host_files(const QStringList& paths);
  // Another window's files dropped on the grid, and where the drag came from: a drop where
  // it came from does nothing.
  void Drop_copies(std::vector<kd::File_copy> files, const QByteArray& source);
  void Drag_out(const QList<int>& files);

 private:
  // Host files, added in turn and reported once; false when a cancelled dialog stopped the
  // rest or the disk has no format.
  bool Add_host_files(const QStringList& paths);
  // Adds one host file after its name steps; its outcome, reported by the caller, or none
  // when the user stopped it (then reported here).
  std::optional<kd::Add_outcome> Add_host_file(const QString& path);
  bool Resolve_name_clash(bool dialog_first);
  int Run_rename_dialog();
  // Copies one file out to path, with the progress bar; Copy_out_file's result.
  int Copy_out(int slot, const QString& path, kd::Links links);
  void Copy_file_out(int slot);
  void Copy_files_out(const QList<int>& files);
  void Delete_file(int slot);
  void Delete_files(const QList<int>& files);
  // Adds copies of another image's files: asks before each name it replaces, checks the
  // room first, one step of the history.
  void Paste(std::vector<kd::File_copy> files);
  // The files as the clipboard and a drag carry them: exact copies, and host files written
  // under their default names into a private folder; nullptr when one cannot be read.
  QMimeData* Files_data(const QList<int>& files);
  // Which window of which process a drag of files came from, as its data says it.
  QByteArray Drag_source() const;
  // The selected cells that hold a file, in listing order.
  QList<int> Selected_files() const;
  // The selected files of a command on files; none, and reported, when the disk has no
  // format or none is selected (then with none_text).
  QList<int> Files_to_act_on(const QString& none_text);
  QString Host_name(int slot) const;
  QString Eleven_characters(int slot) const;

  Command_context& context_;
  Image_document& document_;
  Main_controls& controls_;
  User_query*& query_;
  std::function<void(const QString&)> open_image_;
  TForm1* form1_ = nullptr;  // a child of the window once made
  std::unique_ptr<QTemporaryDir> drag_folder_;  // files dragged out; gone when the program ends
  int drags_ = 0;
};
