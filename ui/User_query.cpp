// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/User_query.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDrag>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace {

// Puts the editor's questions to the user in Qt dialogs that belong to the parent window, waiting
// for the answer before returning. A dialog closed without a choice becomes a plain value, an
// empty string, false or No, so callers need no separate cancel path. Both file choosers share one
// helper, which differs only in whether the file has to exist. That helper asks nothing about
// overwriting; the caller does.
QString Run_file_dialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& file_name,
                        const QStringList& filters) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  // Qt reads the pattern in the brackets; "*" is what shows every file on this host.
  if (filters.isEmpty()) {
    dialog.setNameFilter(QCoreApplication::translate("User_query", "All Files (*)"));
  } else {
    dialog.setNameFilters(filters);
  }
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!file_name.isEmpty()) dialog.selectFile(file_name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

bool Qt_user_query::Ask_yes_no(const QString& text, const QString& caption, bool yes_is_default) {
  // With one Yes and one No button, Qt takes No for Escape, so closing the box returns false
  // whichever button is the default.
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent_);
  box.setDefaultButton(yes_is_default ? QMessageBox::Yes : QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString Qt_user_query::Choose_open_file(const QString& file_name, const QStringList& filters) {
  return Run_file_dialog(parent_, QFileDialog::AcceptOpen, file_name, filters);
}

QString Qt_user_query::Choose_save_file(const QString& file_name, const QStringList& filters) {
  return Run_file_dialog(parent_, QFileDialog::AcceptSave, file_name, filters);
}

QString Qt_user_query::Choose_folder(const QString& caption) {
  return QFileDialog::getExistingDirectory(parent_, caption);
}

// The buttons are added in table order, so a button's position in made is also the row of its
// answer.
Replace_answer Qt_user_query::Ask_replace(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent_);
  const std::pair<const char*, Replace_answer> buttons[] = {
      {QT_TRANSLATE_NOOP("User_query", "Да"), Replace_answer::Yes},
      {QT_TRANSLATE_NOOP("User_query", "Да для всех"), Replace_answer::Yes_to_all},
      {QT_TRANSLATE_NOOP("User_query", "Нет"), Replace_answer::No},
      {QT_TRANSLATE_NOOP("User_query", "Нет для всех"), Replace_answer::No_to_all}};
  QList<QAbstractButton*> made;
  for (const auto& [label, answer] : buttons)
    made << box.addButton(QCoreApplication::translate("User_query", label),
                          answer == Replace_answer::Yes || answer == Replace_answer::Yes_to_all
                              ? QMessageBox::YesRole
                              : QMessageBox::NoRole);
  // Index 2 is "Нет", so Enter and Escape both keep the existing file. Reordering the table means
  // changing this index. The cast holds because addButton with a text creates a QPushButton.
  box.setDefaultButton(static_cast<QPushButton*>(made[2]));
  box.setEscapeButton(made[2]);
  box.exec();
  const auto chosen = made.indexOf(box.clickedButton());
  // A button not in the list gives -1 and counts as No.
  return chosen < 0 ? Replace_answer::No : buttons[chosen].second;
}

int Qt_user_query::Show_modal(QDialog& dialog) { return dialog.exec(); }

void Qt_user_query::Show_error(const QString& text) {
  QMessageBox::critical(parent_, parent_ ? parent_->windowTitle() : QString(), text);
}

void Qt_user_query::Drag_out(QMimeData* data) {
  // Not deleted here: Qt disposes of the drag object, which owns the data from setMimeData on.
  auto* drag = new QDrag(parent_);
  drag->setMimeData(data);
  // Only copying is offered, so a target cannot ask for a move.
  drag->exec(Qt::CopyAction);
}
