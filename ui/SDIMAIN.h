// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's main window: its controls, menus and command bindings, the status report,
// and every command handler.
// Historical names, kept as they are: TSDIAppForm, FormCreate, Start_Timer, Timer1Timer, the
// handlers (FileNew1Execute ... TEST_KSClick) and the controls (Tab_fn, Edit1, Edit2,
// ProgressBar1, StatusBar, ToolBar1, PopupMenu1, Timer1). Ours: the rest.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "kd/host_file.h"
#include "kd/kd_state.h"
#include "ui/User_query.h"
#include "ui/document.h"

class QLabel;
class QMimeData;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class Dir_grid;
class QTemporaryDir;
class Space_tool_bar;
class TAboutBox;
class TForm1;
class Viewer;

class TSDIAppForm : public QMainWindow {
  Q_OBJECT

 public:
  TSDIAppForm();
  ~TSDIAppForm() override;

  // The About box and the rename dialog, made when first needed: building them would
  // cost start-up time that most runs never use.
  TAboutBox& About_box();
  TForm1& Form1();
  // Replaces the real dialogs and message boxes, for tests.
  void Set_user_query(User_query* query) { query_ = query; }

  kd::KD_state& State() { return doc_.State(); }
  // What the history of undo and redo holds, in bytes.
  size_t History_bytes() const { return doc_.History_bytes(); }
  QString OpenDialog_file_name() const { return open_file_name_; }
  QString SaveDialog_file_name() const { return save_file_name_; }

  void Start_Timer(int flag);
  // Another main window with a blank image, 30 pixels right of and below this one, the same
  // user answering; it is deleted when closed.
  TSDIAppForm* Open_new_window();
  // The program's main windows, in the order they were made.
  static QList<TSDIAppForm*> Windows();
  // An image named on the command line opens as Open opens the file its dialog chose.
  void Open_from_command_line(const QString& path);
  // Host files dropped on the grid: one image opens, other files are added in turn.
  void Drop_files(const QStringList& paths);

 public slots:
  void FileNew1Execute();
  void FileNewWindowExecute();
  void FileOpen1Execute();
  void FileSave1Execute();
  void FileExit1Execute();
  void HelpAbout1Execute();
  void ADD_to_EDDClick();
  void File_renClick();
  void LOAD_of_EDDClick();
  void DEL_on_EDDClick();
  void TEST_KSClick();
  // "Просмотр" of the current cell's file.
  void View_file();
  // Копировать файлы: the selected files onto the clipboard, exact, and as host files too.
  void Copy_files_to_clipboard();
  // Вставить файлы: the clipboard's files onto the chosen disk (host files as a drop adds them).
  void Paste_files();
  void Timer1Timer();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void Build_actions();
  void Build_menus();
  void Build_tool_bar(QWidget* client);
  void Build_controls(QWidget* client);
  QAction* Make_action(const char* name, const QString& text, int picture,
                       void (TSDIAppForm::*handler)());
  QPushButton* Make_button(QWidget* client, const char* name, const QString& text,
                           const QString& hint, QRect place, void (TSDIAppForm::*handler)());

  // Runs a handler as one command: host file errors end it with the error box.
  void Run_command(const std::function<void()>& command);
  // Open and Add after their file dialogs. Open returns false when another window holds
  // the file and comes to the front instead; Add returns false when a dialog was cancelled.
  bool Open_image(const QString& path);
  bool Add_host_file(const QString& path);
  void Drag_files_out(const QList<int>& files);
  // The files as the clipboard and a drag carry them: exact copies, and host files written
  // under their safe default names into a private folder; nullptr when one cannot be read.
  QMimeData* Files_data(const QList<int>& files);
  // Which window of which process a drag of files came from, as its data says it.
  QByteArray Drag_source() const;
  // Adds copies of another image's files: asks before each name it replaces, checks the
  // room first, one step of the history.
  void Paste_copies(std::vector<kd::File_copy> files);
  // Counts the file's records and starts the progress bar at 0 of them; the count.
  int32_t Start_progress_of(int slot);
  // Copies one file out to path, with the progress bar; Copy_out_file's result.
  int Copy_out(int slot, const QString& path, kd::Links links);
  void Copy_files_out(const QList<int>& files);
  void Delete_files(const QList<int>& files);
  // Locks every entry point while a long loop lets events through.
  class Command_lock;
  void Set_commands_enabled(bool enabled);
  void Process_events_at(int position);

  bool Discard_confirmed();
  void Show_directory();
  void Status(const QString& text);
  // What a wait for the image file's lock shows in the status line.
  std::function<void()> Waiting_for(const QString& path);
  // The status report that ends a command: its text, then the green or red second.
  void Report(const QString& text, int flag);
  // The selected cells that hold a file, in listing order.
  QList<int> Selected_files() const;
  // A file's default host name, and the eleven characters of its name and extension.
  QString Host_name(int slot) const;
  QString Eleven_characters(int slot) const;
  int Run_rename_dialog();
  bool Resolve_name_clash(bool dialog_first);
  // "Вектор-06Ц - Сорвикс :" + the file's short name, and ", диск K" in a file of several;
  // without a file the first part alone.
  QString Caption() const;
  // Asks before a host file that exists is replaced, unless it is the image's own file as
  // this editor last read or wrote it; false when the user says No.
  bool Replace_confirmed(const std::string& path, const QString& short_name, bool may_be_own);

  // Asks whether the chosen disk, never formatted, is to be formatted, and does it.
  void Offer_to_format();
  // The disk chooser's choice: the disk left keeps its changes, disk k is shown.
  void Choose_disk(int k);
  // A file command on a disk that is not formatted: says so, true.
  bool Disk_refused();
  // Closes every viewer, or those whose file is gone or changed on the chosen disk.
  void Close_viewers(bool all);

  // A command's step of the history, from the grid's selection before it to the one after.
  Image_document::Step Begin_step();
  void End_step(Image_document::Step& step, const QString& text);
  // Shows what an undo or redo left: its disk, the listing, the selection, the caption.
  void Show_step(const QList<int>& selected);
  // Undo and redo enabled as the history allows.
  void Show_history();

  Image_document doc_;
  QList<QPointer<Viewer>> viewers_;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  std::unique_ptr<QTemporaryDir> drag_folder_;  // files dragged out; gone when the program ends
  int drags_ = 0;
  Qt_user_query qt_query_{this};
  User_query* query_ = &qt_query_;
  TAboutBox* about_box_ = nullptr;  // children of this window once made
  TForm1* form1_ = nullptr;
  QString open_file_name_;  // what OpenDialog offers next
  QString save_file_name_;  // what SaveDialog offers next
  int made_ = 0;  // the order in which the main windows were made
  bool busy_ = false;
  bool close_pending_ = false;
  bool exit_confirmed_ = false;

  QTimer Timer1;
  QList<QAction*> command_actions_;
  QList<QWidget*> command_buttons_;
  Dir_grid* Tab_fn = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* status_panels_[2] = {};
  Space_tool_bar* ToolBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
};
