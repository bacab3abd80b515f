// SPDX-License-Identifier: GPL-3.0-or-later
// The rename dialog: shows the key in Cur_entry and builds the new one there while the
// user types. Modal result 1 is "Изменить", 2 is "Отмена" or the close box.
// Historical names, kept as they are: TForm1, ComboBox1Change, FN_editKeyPress,
// FN_editTextEdited and the controls (FN_start, ComboBox1, FN_edit, FN_OK, FN_end, FN_NO).
// Ours: the rest.
#pragma once

#include <QDialog>
#include <string>

#include "kd/code_pages.h"
#include "kd/kd_state.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TForm1 : public QDialog {
  Q_OBJECT

 public:
  TForm1(kd::KD_state& kd, QWidget* parent);

  // The code page in which the dialog shows and takes names, from its next showing on:
  // with Koi7 Cyrillic letters are typed as the capitals the machine shows.
  void Take_names_in(kd::Code_page page) { names_ = page; }

  void FormActivate();
  void Make_fn();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void ComboBox1Change(int index);
  bool FN_editKeyPress(QKeyEvent* event);
  void FN_editTextEdited(const QString& text);
  // What typing c puts into FN_edit, as the field shows it; a backspace stays "\b".
  QChar Filtered(QChar c) const;

  kd::KD_state& kd_;
  kd::Code_page names_ = kd::Code_page::Cp1251;
  std::string offered_;  // the key text FN_start shows, as bytes
  QString edit_text_;    // FN_edit's text before the person's latest change
  QLineEdit* FN_start;
  QComboBox* ComboBox1;
  QLineEdit* FN_edit;
  QPushButton* FN_OK;
  QLineEdit* FN_end;
  QPushButton* FN_NO;
};
