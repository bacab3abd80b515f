// SPDX-License-Identifier: GPL-3.0-or-later
// "Просмотр": a read-only window on one file of the image, as text, as bytes and as 8080
// code, in code page 1251 or KOI-7, with its record count and blocks; what a tab shows can
// be saved to a host file.
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <vector>

#include "kd/code_pages.h"
#include "kd/kd_state.h"
#include "ui/User_query.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class Viewer : public QDialog {
  Q_OBJECT

 public:
  // A viewer of the file in slot of kd (disk of the file the editor holds), titled with its
  // name shown in names; it keeps what it shows.
  Viewer(QWidget* parent, kd::KD_state& kd, int slot, int disk, kd::Code_page names);

  // "Просмотр: " + the file's host name, its bytes shown in names.
  void Show_title(kd::Code_page names);

  // Whether it still shows that file of that disk as kd holds it now: the same name, the
  // same records.
  bool Shows_current(kd::KD_state& kd, int disk) const;
  int Disk() const { return disk_; }
  // The user that the save dialog asks; the viewer's own real dialogs until then.
  void Set_user_query(User_query* query) { query_ = query; }

 private:
  void Show_in_code_page();
  // The records as 8080 code from the origin field's address.
  void Show_listing();
  // "Сохранить как показано…": the current tab's text, as UTF-8, to a host file.
  void Save_as_shown();
  kd::Code_page Page() const;

  int disk_;
  kd::Slot key_;
  std::vector<uint8_t> records_;
  QComboBox* code_page_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPlainTextEdit* bytes_ = nullptr;
  QPlainTextEdit* listing_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* origin_ = nullptr;
  Qt_user_query qt_query_{this};
  User_query* query_ = &qt_query_;
};
