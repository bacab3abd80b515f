// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands that find and mend damage: the checksum repair, the image check
// with its repairs of the checksums and of the directory, and the recovery of deleted files.
// Each asks the user through User_query, lets the document do the work as one step of the
// history, and reports on the window's controls, as Image_commands and File_commands do.
// No historical names: all ours.
#pragma once

#include <QCoreApplication>
#include <cstdint>
#include <vector>

namespace kd {
struct Deleted_file;
}

class Check_dialog;
class Command_context;
class Image_document;
class Main_controls;
class User_query;

class Repair_commands {
  Q_DECLARE_TR_FUNCTIONS(Repair_commands)

 public:
  explicit Repair_commands(Command_context& context);

  // "Проверить КС": the checksum table made to match the sectors, naming the files of the
  // sectors it mended.
  void Check_checksums();
  // "Проверка образа": every problem of the disk shown, and its repairs on request.
  void Check_image();
  // "Восстановить удалённые": the deleted files chosen, back under the user area chosen.
  void Recover_deleted();

 private:
  // "Исправить каталог": the repairs shown, the keepers of shared blocks asked, then made.
  void Repair_directory();
  void Show_check(Check_dialog& dialog);
  // Reported, and true, when one of the files cannot come back under user: then none does.
  bool Recovery_refused(const std::vector<kd::Deleted_file>& files, uint8_t user);

  Command_context& context_;
  Image_document& document_;
  Main_controls& controls_;
  User_query*& query_;
};
