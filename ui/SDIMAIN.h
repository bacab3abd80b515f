// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's main window: its menus, actions and shortcuts, the commands they run, the
// program's other windows, and closing. What it shows lives in Main_controls, what its
// commands do in Image_commands (the image as a whole) and File_commands (the files in it),
// Repair_commands (damage found and mended), its image in Image_document.
// Historical names, kept as they are: TSDIAppForm, the handlers (FileNew1Execute ...
// TEST_KSClick) and PopupMenu1. Ours: the rest.
#pragma once

#include <QMainWindow>
#include <memory>

#include "ui/User_query.h"
#include "ui/command_context.h"
#include "ui/document.h"
#include "ui/file_commands.h"
#include "ui/image_commands.h"
#include "ui/main_controls.h"
#include "ui/repair_commands.h"

class QMenu;
class TAboutBox;
class TForm1;

class TSDIAppForm : public QMainWindow {
  Q_OBJECT

 public:
  TSDIAppForm();
  ~TSDIAppForm() override;

  // The About box and the rename dialog, made when first needed: building them would
  // cost start-up time that most runs never use.
  TAboutBox& About_box();
  TForm1& Form1() { return file_commands_->Rename_dialog(); }
  // Replaces the real dialogs and message boxes, for tests.
  void Set_user_query(User_query* query) { query_ = query; }

  kd::KD_state& State() { return doc_.State(); }
  Main_controls& Controls() { return *controls_; }
  // What the history of undo and redo holds, in bytes.
  size_t History_bytes() const { return doc_.History_bytes(); }
  QString OpenDialog_file_name() const { return context_->open_file_name; }
  QString SaveDialog_file_name() const { return context_->save_file_name; }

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
  void FileNew1Execute() { image_commands_->New(); }
  void FileNewWindowExecute() { Open_new_window(); }
  void FileOpen1Execute() { image_commands_->Open(); }
  void FileSave1Execute() { image_commands_->Save(); }
  void FileSystemAreaExecute() { image_commands_->Copy_system_area(); }
  void FileExit1Execute();
  void HelpAbout1Execute();
  void ADD_to_EDDClick() { file_commands_->Add(); }
  void File_renClick() { file_commands_->Rename(); }
  void LOAD_of_EDDClick() { file_commands_->Copy_out(); }
  void DEL_on_EDDClick() { file_commands_->Delete(); }
  void TEST_KSClick() { repair_commands_->Check_checksums(); }
  // "Восстановить удалённые…": deleted files back under a user area.
  void Recover_deleted() { repair_commands_->Recover_deleted(); }
  // "Проверка образа…": every problem of the disk shown, and its repairs.
  void Check_image() { repair_commands_->Check_image(); }
  // "Просмотр" of the current cell's file.
  void View_file();
  // "Карта диска" of the chosen disk; its squares open the block view.
  void Show_disk_map();
  // "Блоки…": the block view on the current file's first block, else on block 0.
  void Show_blocks();
  // The block view (one a window, made when first asked for) on a block.
  void Show_block(int block);
  // Копировать файлы: the selected files onto the clipboard, exact, and as host files too.
  void Copy_files_to_clipboard() { file_commands_->Copy_files_to_clipboard(); }
  // Вставить файлы: the clipboard's files onto the chosen disk (host files as a drop adds them).
  void Paste_files() { file_commands_->Paste_from_clipboard(); }
  // Имена в КОИ-7: every window shows and takes its files' names in KOI-7 (on) or in code
  // page 1251, and the next runs start so.
  void Names_in_koi7(bool on);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The actions of every command, for the menus, the tool bar and the buttons.
  Main_controls::Actions Build_actions();
  void Build_menus();
  void Connect_grid();
  // Runs a handler as one command: host file errors end it with the error box.
  void Run_command(const std::function<void()>& command);
  // Exit's close of a window after the first: one with changes comes to the front and asks
  // about its image. False when it stays open.
  bool Close_on_exit();
  // Brings the window that holds the file at path to the front; false when none does.
  bool Raise_window_holding(const std::string& path);
  // Shows what an undo or redo left: its disk, the listing, the selection, the caption.
  void Show_step(const QList<int>& selected);
  // The names in page, and Имена в КОИ-7 checked as it says.
  void Show_names_in(kd::Code_page page);

  Image_document doc_;
  Qt_user_query qt_query_{this};
  User_query* query_ = &qt_query_;
  std::unique_ptr<Main_controls> controls_;
  std::unique_ptr<Command_context> context_;
  std::unique_ptr<Image_commands> image_commands_;
  std::unique_ptr<File_commands> file_commands_;
  std::unique_ptr<Repair_commands> repair_commands_;
  QList<QAction*> command_actions_;
  TAboutBox* about_box_ = nullptr;  // a child of this window once made
  QMenu* PopupMenu1 = nullptr;
  int made_ = 0;  // the order in which the main windows were made
  bool exit_confirmed_ = false;
};
