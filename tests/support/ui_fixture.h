// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's windows with a scripted user, for the GUI tests.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTableWidget>
#include <deque>
#include <functional>
#include <memory>

#include "ui/ABOUT.h"
#include "ui/User_query.h"
#include "ui/form_ren.h"
#include "ui/start_up.h"

// Answers in order what the commands ask, and records what they asked and showed.
class Scripted_query : public User_query {
 public:
  std::deque<bool> yes_no;
  std::deque<QString> open_files, save_files, folders;
  std::deque<Replace_answer> replace_answers;
  std::deque<std::function<int(QDialog&)>> modals;

  QStringList asked;             // "caption|text" of each Yes/No box
  QStringList asked_no_default;  // the same, for the boxes whose default answer is No
  QStringList offered;           // "open|name", "save|name" or "folder|caption" of each dialog
  QList<QStringList> filters;    // the name filters of each open or save dialog
  QStringList asked_replace;     // "caption|text" of each replace question
  QStringList errors;
  QList<QUrl> dragged;     // the URLs of each drag out
  std::unique_ptr<QMimeData> last_drag;  // what the last drag out carried
  QStringList unexpected;  // what was asked with no answer scripted

  bool Ask_yes_no(const QString& text, const QString& caption, bool yes_is_default = true) override;
  QString Choose_open_file(const QString& file_name, const QStringList& filters) override;
  QString Choose_save_file(const QString& file_name, const QStringList& filters) override;
  QString Choose_folder(const QString& caption) override;
  Replace_answer Ask_replace(const QString& text, const QString& caption) override;
  int Show_modal(QDialog& dialog) override;
  void Show_error(const QString& text) override;
  void Drag_out(QMimeData* data) override;
  // True when every scripted answer was used and nothing else was asked.
  bool Used_up() const;
};

// The three windows as start-up makes them, with the scripted user.
struct Editor : Editor_windows {
  Editor();
  Scripted_query query;

  template <typename T>
  T* Find(const char* name) { return form.findChild<T*>(name); }
  QAction* Action(const char* name) { return Find<QAction>(name); }
  QString Status() { return Find<QLabel>("StatusPanel1")->text(); }
  QString Hint_panel() { return Find<QLabel>("StatusPanel0")->text(); }
  QColor Status_colour() { return Find<QStatusBar>("StatusBar")->palette().color(QPalette::Window); }
  QString Cell(int column, int row) { return Find<QTableWidget>("Tab_fn")->item(row, column)->text(); }
  void Select(int column, int row) { Find<QTableWidget>("Tab_fn")->setCurrentCell(row, column); }
  // Loads image bytes as Open would, without the dialog.
  void Load(const std::vector<uint8_t>& image);
};

// The rename dialog's answer: text typed into its field, then Изменить (or Отмена for no
// text); -1 when Изменить is disabled.
std::function<int(QDialog&)> Rename_to(const QString& text);

// Drops local files on a window's grid as a file manager would, and lets what follows run;
// whether the grid took them.
bool Drop_on_grid(QWidget& window, const QStringList& paths);

// Whether a label shows its text whole, by Qt's own measure of what the label needs.
bool Fits(const QLabel* label);

// A fresh folder for host files, removed with its content.
QString Temp_folder();
void Write_bytes(const QString& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Read_bytes(const QString& path);

inline const QColor Green(0, 128, 0);
inline const QColor Red(255, 0, 0);
