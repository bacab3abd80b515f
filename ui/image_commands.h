// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands on its image as a whole: New, Open, Save, a new floppy, a
// floppy's system area and the disk chooser. Each asks the user through User_query, lets the
// document do the work, and reports on the window's controls. The commands on the files
// inside the image are File_commands', those that mend damage Repair_commands'.
// No historical names: all ours.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <string>

#include "kd/image_file.h"

class Command_context;
class Image_document;
class Main_controls;
class User_query;

class Image_commands {
  Q_DECLARE_TR_FUNCTIONS(Image_commands)

 public:
  // open_elsewhere brings the window that holds the file at a path to the front and says
  // whether there was one.
  Image_commands(Command_context& context, std::function<bool(const std::string&)> open_elsewhere);

  void New();
  void Open();
  // Open of a file already chosen (by the dialog, a drop or the command line): when another
  // window holds it, that window comes to the front and this one asks nothing; else the
  // read file replaces this image, if its changes may go.
  void Open_image(const QString& path);
  void Save();
  // A blank floppy of 80 or 82 cylinders, after the question New asks.
  void New_floppy(int cylinders);
  // Another floppy's system area into this floppy, so that it boots.
  void Copy_system_area();
  // The disk chooser's choice: the disk left keeps its changes, disk k is shown.
  void Choose_disk(int k);

 private:
  // Whether the image's changes may go: unchanged, or the user said so.
  bool Discard_confirmed();
  // Reads the whole file at path under the reader lock, with the progress bar; false, and
  // reported, when its size is no image's.
  bool Read_image_file(const QString& path, kd::File_bytes& file);
  void Offer_to_format();
  // The damage of the disk shown, in the hint panel until the next command.
  void Notice_damage();

  Command_context& context_;
  Image_document& document_;
  Main_controls& controls_;
  User_query*& query_;
  std::function<bool(const std::string&)> open_elsewhere_;
};
