// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the editor's commands reach the user: questions, file dialogs, modal
// windows and error boxes. The window gets Qt_user_query; tests get a scripted one.
// No historical names: all ours.
#pragma once

#include <QString>

class QDialog;
class QMimeData;
class QWidget;

// The answers to a question that may come again for each of several files.
enum class Replace_answer { Yes, Yes_to_all, No, No_to_all };

class User_query {
 public:
  virtual ~User_query() = default;
  // A Yes/No box without icon, Yes the default unless said otherwise; true for Yes.
  virtual bool Ask_yes_no(const QString& text, const QString& caption,
                          bool yes_is_default = true) = 0;
  // The file dialogs; file_name is what the dialog offers, filters its name filters with the
  // first chosen (none: every file). An empty result is a cancel.
  virtual QString Choose_open_file(const QString& file_name, const QStringList& filters) = 0;
  virtual QString Choose_save_file(const QString& file_name, const QStringList& filters) = 0;
  // A folder chosen in a folder dialog with this caption; empty is a cancel.
  virtual QString Choose_folder(const QString& caption) = 0;
  // A box with "Да", "Да для всех", "Нет" (the default) and "Нет для всех".
  virtual Replace_answer Ask_replace(const QString& text, const QString& caption) = 0;
  // Shows a dialog modally and returns its modal result.
  virtual int Show_modal(QDialog& dialog) = 0;
  virtual void Show_error(const QString& text) = 0;
  // Drags data out of the window until the person drops it; takes the data.
  virtual void Drag_out(QMimeData* data) = 0;
};

class Qt_user_query : public User_query {
 public:
  explicit Qt_user_query(QWidget* parent) : parent_(parent) {}
  bool Ask_yes_no(const QString& text, const QString& caption, bool yes_is_default = true) override;
  QString Choose_open_file(const QString& file_name, const QStringList& filters) override;
  QString Choose_save_file(const QString& file_name, const QStringList& filters) override;
  QString Choose_folder(const QString& caption) override;
  Replace_answer Ask_replace(const QString& text, const QString& caption) override;
  int Show_modal(QDialog& dialog) override;
  void Show_error(const QString& text) override;
  void Drag_out(QMimeData* data) override;

 private:
  QWidget* parent_;
};
