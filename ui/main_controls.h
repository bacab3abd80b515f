// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window shows below its menu: the tool bar, the directory grid, the command
// buttons, the progress bar and the status line, and the file viewers it opened. It shows
// a document and the commands' reports, and keeps every entry point locked while a long
// command lets events through; it runs no command itself.
// Historical names: Tab_fn, Edit1, Edit2, ProgressBar1, StatusBar, ToolBar1, Timer1,
// Start_Timer, Timer1Timer, Label5 and the buttons' objectNames. Ours: the rest.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "kd/code_pages.h"

class Dir_grid;
class Image_document;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStatusBar;
class QWidget;
class Disk_map_window;
class Space_tool_bar;
class Viewer;

class Main_controls {
  Q_DECLARE_TR_FUNCTIONS(Main_controls)

 public:
  // The window's actions that the controls show and lock.
  struct Actions {
    QList<QAction*> tool_buttons;  // New, Open, Save, Undo, Redo
    QList<QAction*> buttons;       // what Добавить, Переименовать, Копировать, Удалить and Проверить КС run
    QList<QAction*> commands;      // every command, locked while another runs
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* system_area = nullptr;  // a floppy's only
  };
  // Builds the controls into the window's client area, in their places.
  Main_controls(QWidget* client, Image_document& document, const Actions& actions);

  // The status line: the command's text, then green (flag 0) or red for a second.
  void Status(const QString& text);
  void Report(const QString& text, int flag);
  void Start_Timer(int flag);
  void Timer1Timer();
  // A menu's or a control's hint, in the status line's first panel.
  void Show_tip(const QString& tip);
  // A notice in the hint panel until the next command clears it (an empty one): a hint shows
  // in its place meanwhile. While it shows, the panel takes the room that the status text
  // leaves; a notice longer still is cut there, whole in the panel's tool tip.
  void Show_notice(const QString& notice);
  // What a wait for the image file's lock shows in the status line.
  std::function<void()> Waiting_for(const QString& path);

  // The progress bar at 0 of maximum (at least 1: 0..0 would make a busy indicator), and
  // at a position with the events that waited.
  void Start_progress(int64_t maximum);
  void Process_events_at(int64_t position);

  // The chosen disk's listing and space; a viewer whose file is gone or changed closes.
  void Show_directory();
  // The code page in which the window shows and takes its files' names: 1251, or KOI-7 when
  // "Имена в КОИ-7" is checked.
  kd::Code_page Names() const { return names_; }
  // Names in page from now on: the listing, the viewers' captions and the map shown again.
  void Show_names_in(kd::Code_page page);
  // The disk chooser of a file of several disks.
  void Show_disks();
  // The image file's short name; empty for a new image.
  QString File_name() const;
  // "Вектор-06Ц - Сорвикс :" + the file's short name, and ", диск K" in a file of several;
  // without a file the first part alone.
  void Show_caption();
  // Undo and redo enabled as the history allows, and the system area's command for a
  // floppy, unless a command runs.
  void Enable_by_document();
  // Opens a viewer on the current cell's file.
  void View_file();
  void Close_viewers(bool all);
  // The disk map of the chosen disk, made when first asked for and brought to the front; it
  // follows the document while it is open.
  void Show_map();
  void Refresh_map();
  // The viewers and the map, as the window closes.
  void Close_windows();

  // Every entry point locked while it lives; a close asked meanwhile follows its end.
  class Busy_lock {
   public:
    explicit Busy_lock(Main_controls& controls);
    ~Busy_lock();
    Busy_lock(const Busy_lock&) = delete;
    Busy_lock& operator=(const Busy_lock&) = delete;

   private:
    Main_controls& controls_;
  };
  bool Busy() const { return busy_; }
  void Close_when_idle() { close_pending_ = true; }

  Dir_grid* Tab_fn = nullptr;
  Space_tool_bar* ToolBar1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QStatusBar* StatusBar = nullptr;

 private:
  void Build_buttons(QWidget* client);
  void Build_status_line(QWidget* client);
  // The two panels side by side, the hint panel's right edge at hint_right.
  void Place_status_panels(int hint_right);
  // The hint panel's text: the hint, else the notice, in the room the notice needs.
  void Show_hint_panel();
  void Set_commands_enabled(bool enabled);
  // The image file's short name, with ", диск K" in a file of several; empty for none.
  QString Document_name() const;

  Image_document& document_;
  Actions actions_;
  QList<QWidget*> buttons_;  // the push buttons and the disk chooser
  QLabel* status_panels_[2] = {};
  QString tip_, notice_;
  QList<QPointer<Viewer>> viewers_;
  QPointer<Disk_map_window> map_window_;
  QTimer Timer1;
  kd::Code_page names_ = kd::Code_page::Cp1251;
  bool busy_ = false;
  bool close_pending_ = false;
};
