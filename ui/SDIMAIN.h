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

#include "kd/byte_runs.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/kd_state.h"
#include "ui/User_query.h"

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QUndoStack;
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

  kd::KD_state& State() { return *kd_; }
  // What the history of undo and redo holds, in bytes.
  size_t History_bytes() const;
  QString OpenDialog_file_name() const { return open_file_name_; }
  QString SaveDialog_file_name() const { return save_file_name_; }

  void Start_Timer(int flag);
  // An image named on the command line opens as Open opens the file its dialog chose.
  void Open_from_command_line(const QString& path);
  // Host files dropped on the grid: one image opens, other files are added in turn.
  void Drop_files(const QStringList& paths);

 public slots:
  void FileNew1Execute();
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
  // Open and Add after their file dialogs; Add returns false when a dialog was cancelled.
  void Open_image(const QString& path);
  bool Add_host_file(const QString& path);
  void Drag_files_out(const QList<int>& files);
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
  // "Вектор-06Ц - Сорвикс :" + the file's short name, and ", диск K" in a file of several.
  QString Caption() const;
  // Asks before a host file that exists is replaced, unless it is the image's own file as
  // this editor last read or wrote it; false when the user says No.
  bool Replace_confirmed(const std::string& path, const QString& short_name, bool may_be_own);

  // The whole image file as the editor holds it (every disk), with the chosen disk in kd_.
  const kd::File_bytes& Whole_file();
  // Puts the chosen disk into kd_ and scans it; a disk never formatted is formatted when the
  // user says so, else shown as a blank listing without room.
  void Load_chosen_disk();
  // The disk chooser's choice: the disk left keeps its changes, disk k is shown.
  void Choose_disk(int k);
  // A file command on a disk that is not formatted: says so, true.
  bool Disk_refused();
  // Closes every viewer, or those whose file is gone or changed on the chosen disk.
  void Close_viewers(bool all);
  // Puts the chosen disk into kd_ and scans it; a disk never formatted becomes the blank
  // listing without room (its bytes stay zero). Whether it was formatted.
  bool Scan_chosen_disk();

  // Undo and redo: what a command changed on the chosen disk becomes one step of the
  // history when Done is called with the step's text and anything changed.
  class Step_scope {
   public:
    explicit Step_scope(TSDIAppForm& form);
    void Done(const QString& text);

   private:
    TSDIAppForm& form_;
    int disk_;
    std::vector<uint8_t> before_;
    QList<int> selected_;
  };
  class Image_step;
  // Chooses the step's disk, puts its bytes back (undoing) or again, and shows the result.
  void Apply_step(int disk, const std::vector<kd::Byte_run>& runs, bool undoing,
                  const QList<int>& selected);

  std::unique_ptr<kd::KD_state> kd_;
  QUndoStack* undo_stack_ = nullptr;
  QList<QPointer<Viewer>> viewers_;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  kd::File_bytes file_ = kd::File_bytes(kd::Image_size);
  int disk_ = 1;  // 1..Disk_count(file_)
  bool disk_formatted_ = true;  // false: never formatted, and the user chose not to
  QString short_name_;          // of the file last opened or saved, for the caption
  std::unique_ptr<QTemporaryDir> drag_folder_;  // files dragged out; gone when the program ends
  int drags_ = 0;
  std::unique_ptr<kd::Known_image_file> own_file_;  // as the last Open or Save left it
  Qt_user_query qt_query_{this};
  User_query* query_ = &qt_query_;
  TAboutBox* about_box_ = nullptr;  // children of this window once made
  TForm1* form1_ = nullptr;
  QString open_file_name_;  // what OpenDialog offers next
  QString save_file_name_;  // what SaveDialog offers next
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
