// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's commands share: the document they change, the controls that show it,
// the user they ask, what the file dialogs offer next; and the steps that several commands
// take alike (the chosen disk's format, a host file's replacement, one step of the history).
// Historical names: the FileName of OpenDialog and SaveDialog. Ours: the rest.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <functional>
#include <string>

class Dir_grid;
class Image_document;
class Main_controls;
class User_query;

class Command_context {
  Q_DECLARE_TR_FUNCTIONS(Command_context)

 public:
  // query is the window's: a test may replace it.
  Command_context(Image_document& document, Main_controls& controls, User_query*& query);

  // The grid's selected slots, empty cells included.
  QList<int> Selected() const;
  // Reported, and true, when the chosen disk was never formatted.
  bool Disk_refused();
  // Asks before a host file that exists is replaced, unless it is the image's own file as
  // this editor last read or wrote it; false when the user says No.
  bool Replace_confirmed(const std::string& path, const QString& short_name, bool may_be_own);
  // Runs change as one step of the history named text, with the selections before and after
  // it; the step is kept when change says so and changed the disk. What change said.
  bool As_step(const QString& text, const std::function<bool()>& change);

  Image_document& document;
  Main_controls& controls;
  Dir_grid& grid;
  User_query*& query;
  // What the open and save dialogs offer next (OpenDialog's and SaveDialog's FileName).
  QString open_file_name;
  QString save_file_name;
};
