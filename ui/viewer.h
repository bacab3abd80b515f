// SPDX-License-Identifier: GPL-3.0-or-later
// "Просмотр": a read-only window on one file of the image, as text and as bytes, in code
// page 1251 or KOI-7, with its record count and blocks.
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <vector>

#include "kd/code_pages.h"
#include "kd/kd_state.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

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

 private:
  void Show_in_code_page();

  int disk_;
  kd::Slot key_;
  std::vector<uint8_t> records_;
  QComboBox* code_page_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPlainTextEdit* bytes_ = nullptr;
};
