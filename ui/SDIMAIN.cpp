// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SDIMAIN.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenuBar>
#include <QSettings>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "ui/ABOUT.h"
#include "ui/block_view.h"
#include "ui/disk_map_window.h"
#include "ui/dir_grid.h"
#include "ui/tool_bar.h"
#include "ui/ui_helpers.h"
#include "ui/viewer.h"

namespace {

const char* const Pictures[] = {"new",    "open",   "save", "add",  "delete",
                                "check",  "rename", "copy", "undo", "redo"};

QIcon Action_picture(int index) { return QIcon(Picture(Pictures[index])); }

// The program's settings live in QSettings of organisation and application "kvasar": on
// Linux ~/.config/kvasar/kvasar.conf ($XDG_CONFIG_HOME/kvasar/kvasar.conf). Names in KOI-7
// is the one so far.
const char* const Koi7_names_key = "window/koi7_names";

kd::Code_page Saved_names() {
  const bool koi7 = QSettings("kvasar", "kvasar").value(Koi7_names_key, false).toBool();
  return koi7 ? kd::Code_page::Koi7 : kd::Code_page::Cp1251;
}

void Save_names(kd::Code_page page) {
  QSettings("kvasar", "kvasar").setValue(Koi7_names_key, page == kd::Code_page::Koi7);
}

}  // namespace

TSDIAppForm::TSDIAppForm() {
  static int windows_made = 0;  // orders the windows; no image state
  made_ = ++windows_made;
  Q_INIT_RESOURCE(resources);  // the pictures live in this static library
  setWindowIcon(QIcon(Picture("icon")));
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(13);
  setFont(font);
  setContextMenuPolicy(Qt::NoContextMenu);

  auto* client = new QWidget(this);
  client->setObjectName("client");
  client->setFixedSize(782, 426);
  setCentralWidget(client);
  const Main_controls::Actions actions = Build_actions();
  Build_menus();
  controls_ = std::make_unique<Main_controls>(client, doc_, actions);
  context_ = std::make_unique<Command_context>(doc_, *controls_, query_);
  image_commands_ = std::make_unique<Image_commands>(
      *context_, [this](const std::string& path) { return Raise_window_holding(path); });
  file_commands_ = std::make_unique<File_commands>(
      *context_, [this](const QString& path) { image_commands_->Open_image(path); });
  repair_commands_ = std::make_unique<Repair_commands>(*context_);
  connect(controls_->ToolBar1->Disk_box, &QComboBox::activated, this,
          [this](int index) { Run_command([this, index] { image_commands_->Choose_disk(index + 1); }); });
  Connect_grid();
  Show_names_in(Saved_names());
  controls_->Show_caption();
  setFixedSize(782, 426 + menuBar()->sizeHint().height());
  qApp->installEventFilter(this);
  Fit_texts(this);
}

TSDIAppForm::~TSDIAppForm() { qApp->removeEventFilter(this); }

TAboutBox& TSDIAppForm::About_box() {
  if (!about_box_) about_box_ = new TAboutBox(this);
  return *about_box_;
}

Main_controls::Actions TSDIAppForm::Build_actions() {
  struct Entry_point {
    const char* name;
    const char* text;
    int picture;
    QKeySequence shortcut;
    const char* hint;
    void (TSDIAppForm::*handler)();
  };
  // clang-format off
  const Entry_point entry_points[] = {
      {"FileNew1", QT_TR_NOOP("&New"), 0, QKeySequence("Ctrl+N"), QT_TR_NOOP("New|Очистить образ КД"), &TSDIAppForm::FileNew1Execute},
      {"FileNewWindow", QT_TR_NOOP("Новое окно"), -1, QKeySequence("Ctrl+Shift+N"), nullptr, &TSDIAppForm::FileNewWindowExecute},
      {"FileOpen1", QT_TR_NOOP("&Open"), 1, QKeySequence("Ctrl+O"), QT_TR_NOOP("Open|Загрузить файл EDD в образ КД"), &TSDIAppForm::FileOpen1Execute},
      {"FileSave1", QT_TR_NOOP("&Save"), 2, QKeySequence("Ctrl+S"), QT_TR_NOOP("Save|Записать образ КД в EDD файл"), &TSDIAppForm::FileSave1Execute},
      {"FileSystemArea", QT_TR_NOOP("Системная область из дискеты…"), -1, {}, nullptr, &TSDIAppForm::FileSystemAreaExecute},
      {"FileExit1", QT_TR_NOOP("E&xit"), -1, {}, QT_TR_NOOP("Exit|Выход из программы"), &TSDIAppForm::FileExit1Execute},
      {"HelpAbout1", QT_TR_NOOP("&About..."), -1, {}, QT_TR_NOOP("About|Displays about"), &TSDIAppForm::HelpAbout1Execute},
      {"FileAddItem", QT_TR_NOOP("Добавить"), 3, QKeySequence(Qt::Key_Insert), nullptr, &TSDIAppForm::ADD_to_EDDClick},
      {"FileRenItem", QT_TR_NOOP("Переименовать"), 6, {}, nullptr, &TSDIAppForm::File_renClick},
      {"FileCopyItem", QT_TR_NOOP("Копировать"), 7, QKeySequence("Ctrl+C"), nullptr, &TSDIAppForm::LOAD_of_EDDClick},
      {"FileDelItem", QT_TR_NOOP("Удалить"), 4, QKeySequence(Qt::Key_Delete), nullptr, &TSDIAppForm::DEL_on_EDDClick},
      {"FileViewItem", QT_TR_NOOP("Просмотр"), -1, QKeySequence(Qt::Key_F3), nullptr, &TSDIAppForm::View_file},
      {"FileRecoverItem", QT_TR_NOOP("Восстановить удалённые…"), -1, {}, nullptr, &TSDIAppForm::Recover_deleted},
      {"EditCopyFiles", QT_TR_NOOP("Копировать файлы"), -1, QKeySequence("Ctrl+Shift+C"), nullptr, &TSDIAppForm::Copy_files_to_clipboard},
      {"EditPasteFiles", QT_TR_NOOP("Вставить файлы"), -1, QKeySequence("Ctrl+V"), nullptr, &TSDIAppForm::Paste_files},
      {"CalcKSItem", QT_TR_NOOP("Проверить КС"), 5, {}, nullptr, &TSDIAppForm::TEST_KSClick},
      {"CheckImageItem", QT_TR_NOOP("Проверка образа…"), -1, QKeySequence(Qt::Key_F8), nullptr, &TSDIAppForm::Check_image},
      {"DiskMapItem", QT_TR_NOOP("Карта диска"), -1, QKeySequence(Qt::Key_F7), nullptr, &TSDIAppForm::Show_disk_map},
      {"BlocksItem", QT_TR_NOOP("Блоки…"), -1, {}, nullptr, &TSDIAppForm::Show_blocks},
      {"File_add", QT_TR_NOOP("Добавить файл в образ КД"), 3, {}, nullptr, &TSDIAppForm::ADD_to_EDDClick},
      {"File_ren", QT_TR_NOOP("Переименовать файл"), 6, {}, nullptr, &TSDIAppForm::File_renClick},
      {"File_Load", QT_TR_NOOP("Копировать файл с образа КД на диск"), 7, {}, nullptr, &TSDIAppForm::LOAD_of_EDDClick},
      {"File_del", QT_TR_NOOP("Удалить файл из образа КД"), 4, {}, nullptr, &TSDIAppForm::DEL_on_EDDClick},
      {"File_view", QT_TR_NOOP("Просмотр"), -1, {}, nullptr, &TSDIAppForm::View_file},
      {"EDD_Clear", QT_TR_NOOP("Очистить образ КД"), 0, {}, nullptr, &TSDIAppForm::FileNew1Execute},
      {"EDD_load", QT_TR_NOOP("Загрузить EDD файл в образ КД"), 1, {}, nullptr, &TSDIAppForm::FileOpen1Execute},
      {"EDD_save", QT_TR_NOOP("Сохранить образ КД в EDD файл"), 2, {}, nullptr, &TSDIAppForm::FileSave1Execute},
      {"EDD_KS", QT_TR_NOOP("Проверить Контр.Суммы образа КД"), 5, {}, nullptr, &TSDIAppForm::TEST_KSClick},
  };
  // clang-format on
  for (const auto& s : entry_points) {
    auto* action = new QAction(tr(s.text), this);
    action->setObjectName(s.name);
    if (s.picture >= 0) action->setIcon(Action_picture(s.picture));
    action->setShortcut(s.shortcut);
    if (s.hint) Set_hint(action, tr(s.hint));
    connect(action, &QAction::triggered, this, [this, handler = s.handler] { Run_command([&] { (this->*handler)(); }); });
    command_actions_.append(action);
  }
  for (int cylinders : {80, 82}) {
    auto* action = new QAction(cylinders == 80 ? tr("80 дорожек (800 К)") : tr("82 дорожки (820 К)"), this);
    action->setObjectName(QString("FileNewFloppy%1").arg(cylinders));
    connect(action, &QAction::triggered, this,
            [this, cylinders] { Run_command([&] { image_commands_->New_floppy(cylinders); }); });
    command_actions_.append(action);
  }
  auto* koi7_names = new QAction(tr("Имена в КОИ-7"), this);
  koi7_names->setObjectName("NamesKoi7Item");
  koi7_names->setCheckable(true);
  connect(koi7_names, &QAction::triggered, this, &TSDIAppForm::Names_in_koi7);
  command_actions_.append(koi7_names);
  // Undo and redo are enabled by the history as well as by the long commands.
  auto history_action = [this](const char* name, const QString& text, int picture,
                               const QString& done, bool undoing) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setIcon(Action_picture(picture));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, done, undoing] {
      Run_command([&] {
        const QString text = undoing ? doc_.Undo_text() : doc_.Redo_text();
        Show_step(undoing ? doc_.Undo() : doc_.Redo());
        controls_->Report(done.arg(text), 0);
      });
    });
    return action;
  };
  QAction* undo = history_action("EditUndo", tr("Отменить"), 8, tr("Отменено: %1"), true);
  undo->setShortcut(QKeySequence("Ctrl+Z"));
  Set_hint(undo, tr("Отменить|Отменить последнее изменение образа"));
  QAction* redo = history_action("EditRedo", tr("Повторить"), 9, tr("Повторено: %1"), false);
  redo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
  Set_hint(redo, tr("Повторить|Повторить отменённое изменение"));

  auto action = [this](const char* name) { return findChild<QAction*>(name); };
  return {{action("FileNew1"), action("FileOpen1"), action("FileSave1"), undo, redo},
          {action("File_add"), action("File_ren"), action("File_Load"), action("File_del"), action("EDD_KS")},
          command_actions_,
          undo,
          redo,
          action("FileSystemArea")};
}
void TSDIAppForm::Build_menus() {
  auto action = [this](const char* name) { return findChild<QAction*>(name); };
  QMenu* file1 = menuBar()->addMenu(tr("Образ"));
  file1->setObjectName("File1");
  file1->menuAction()->setStatusTip(tr("EDD related commands"));
  file1->addAction(action("FileNew1"));
  QMenu* new_floppy = file1->addMenu(tr("Новая дискета"));
  new_floppy->setObjectName("FileNewFloppy");
  new_floppy->addActions({action("FileNewFloppy80"), action("FileNewFloppy82")});
  file1->addActions({action("FileNewWindow"), action("FileOpen1"), action("FileSave1"), action("FileSystemArea")});
  file1->addSeparator()->setObjectName("N1");
  file1->addAction(action("FileExit1"));
  QMenu* edit = menuBar()->addMenu(tr("Правка"));
  edit->setObjectName("EditMenu");
  edit->addActions({action("EditUndo"), action("EditRedo")});
  edit->addSeparator();
  edit->addActions({action("EditCopyFiles"), action("EditPasteFiles")});
  QMenu* file2 = menuBar()->addMenu(tr("Файл"));
  file2->setObjectName("File2");
  file2->addActions({action("FileAddItem"), action("FileRenItem"), action("FileCopyItem"),
                     action("FileViewItem"), action("FileDelItem")});
  file2->addSeparator();
  file2->addAction(action("FileRecoverItem"));
  QMenu* utils1 = menuBar()->addMenu(tr("Инструмент"));
  utils1->setObjectName("Utils1");
  utils1->addActions({action("CalcKSItem"), action("CheckImageItem"), action("DiskMapItem"), action("BlocksItem")});
  utils1->addSeparator();
  utils1->addAction(action("NamesKoi7Item"));
  QMenu* help1 = menuBar()->addMenu(tr("About"));
  help1->setObjectName("Help1");
  help1->menuAction()->setStatusTip(tr("About topics"));
  help1->addAction(action("HelpAbout1"));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addActions({action("File_add"), action("File_ren"), action("File_Load"),
                          action("File_view"), action("File_del")});
  PopupMenu1->addActions({action("EditCopyFiles"), action("EditPasteFiles")});
  PopupMenu1->addSeparator()->setObjectName("R1");
  PopupMenu1->addActions({action("EDD_Clear"), action("EDD_load"), action("EDD_save")});
  PopupMenu1->addSeparator()->setObjectName("R2");
  PopupMenu1->addAction(action("EDD_KS"));
  for (QMenu* menu : findChildren<QMenu*>()) menu->setFont(font());  // pop-ups inherit none
}

void TSDIAppForm::Connect_grid() {
  Dir_grid* grid = controls_->Tab_fn;
  connect(grid, &Dir_grid::Files_dropped, this, &TSDIAppForm::Drop_files);
  connect(grid, &Dir_grid::Copies_dropped, this,
          [this](const std::vector<kd::File_copy>& files, const QByteArray& source) {
            Run_command([&] { file_commands_->Drop_copies(files, source); });
          });
  connect(grid, &Dir_grid::Drag_requested, this,
          [this](const QList<int>& files) { Run_command([&] { file_commands_->Drag_out(files); }); });
  connect(grid, &Dir_grid::Popup_requested, this, [this](QPoint at) { PopupMenu1->popup(at); });
  connect(grid, &Dir_grid::Cell_double_clicked, this, [this, grid](int slot) {
    if (controls_->Busy()) return;
    grid->Select_only(slot);
    Run_command([this] { View_file(); });
  });
}

void TSDIAppForm::Run_command(const std::function<void()>& command) {
  controls_->Show_notice({});  // a notice lasts until the next command
  try {
    command();
  } catch (const std::runtime_error& e) {  // kd::Host_error, or kd::Image_error in a race
    controls_->Show_directory();
    query_->Show_error(QString::fromStdString(e.what()));
  }
  controls_->Enable_by_document();
  controls_->Refresh_map();
}

void TSDIAppForm::Names_in_koi7(bool on) {
  const kd::Code_page page = on ? kd::Code_page::Koi7 : kd::Code_page::Cp1251;
  Save_names(page);
  for (TSDIAppForm* window : Windows()) window->Show_names_in(page);
}

void TSDIAppForm::Show_names_in(kd::Code_page page) {
  findChild<QAction*>("NamesKoi7Item")->setChecked(page == kd::Code_page::Koi7);
  controls_->Show_names_in(page);
}

void TSDIAppForm::View_file() {
  controls_->View_file();
  for (Viewer* viewer : findChildren<Viewer*>(Qt::FindDirectChildrenOnly)) viewer->Set_user_query(query_);
}

void TSDIAppForm::Show_disk_map() {
  controls_->Show_map();
  for (Disk_map_window* map : findChildren<Disk_map_window*>(Qt::FindDirectChildrenOnly))
    connect(map, &Disk_map_window::Block_opened, this, &TSDIAppForm::Show_block, Qt::UniqueConnection);
}

void TSDIAppForm::Show_blocks() {
  const int slot = controls_->Tab_fn->Current_selected_slot();
  const bool file = slot >= 0 && !kd::Slot_is_empty(State(), slot) && !kd::File_blocks(State(), slot).empty();
  Show_block(file ? kd::File_blocks(State(), slot).front() : 0);
}

void TSDIAppForm::Show_block(int block) {
  auto* view = findChild<Block_view*>(QString(), Qt::FindDirectChildrenOnly);
  if (!view) view = new Block_view(this, *context_);
  view->Show_block(block);
  view->show();
  view->raise();
  view->activateWindow();
}

void TSDIAppForm::Show_step(const QList<int>& selected) {
  controls_->Show_disks();
  controls_->Show_directory();
  controls_->Tab_fn->Select(selected);
  controls_->Show_caption();
}

bool TSDIAppForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    controls_->Show_tip(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
      isAncestorOf(static_cast<QWidget*>(watched))) {
    // The window's shortcuts win over the focused control (a read-only edit claims Ctrl+C).
    const QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* action : command_actions_)
      if (!action->shortcut().isEmpty() && action->shortcut() == key) {
        event->ignore();
        return true;
      }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TSDIAppForm::Drop_files(const QStringList& paths) {
  Run_command([&] { file_commands_->Drop_host_files(paths); });
}

void TSDIAppForm::closeEvent(QCloseEvent* event) {
  if (controls_->Busy()) {
    controls_->Close_when_idle();
    event->ignore();
    return;
  }
  if (!exit_confirmed_ && doc_.Changed() &&
      !query_->Ask_yes_no(tr("Продолжить?"), tr("Образ был изменен."))) {
    event->ignore();
    return;
  }
  controls_->Close_windows();
  event->accept();
}

QList<TSDIAppForm*> TSDIAppForm::Windows() {
  QList<TSDIAppForm*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TSDIAppForm*>(widget)) windows << window;
  std::sort(windows.begin(), windows.end(),
            [](const TSDIAppForm* a, const TSDIAppForm* b) { return a->made_ < b->made_; });
  return windows;
}

TSDIAppForm* TSDIAppForm::Open_new_window() {
  auto* window = new TSDIAppForm;
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (query_ != &qt_query_) window->Set_user_query(query_);  // a test's user answers in all
  window->move(pos() + QPoint(30, 30));
  window->show();
  return window;
}

bool TSDIAppForm::Raise_window_holding(const std::string& path) {
  for (TSDIAppForm* other : Windows())
    if (other != this && other->doc_.Holds(path)) {
      other->raise();
      other->activateWindow();
      return true;
    }
  return false;
}

void TSDIAppForm::Open_from_command_line(const QString& path) {
  Run_command([this, path] { image_commands_->Open_image(path); });
}

// Closes this window, then every other one, each asking about its own changes: a No stops
// the exit and leaves the windows not yet closed open.
void TSDIAppForm::FileExit1Execute() {
  if (!query_->Ask_yes_no(tr("Образ КД изменен."), tr("Выйти из программы?"))) return;
  const QList<TSDIAppForm*> windows = Windows();
  exit_confirmed_ = true;
  if (!close()) return;
  for (TSDIAppForm* other : windows)
    if (other != this && !other->Close_on_exit()) return;
}

bool TSDIAppForm::Close_on_exit() {
  if (!isVisible()) return true;  // closed before
  if (doc_.Changed() && !controls_->Busy()) {  // a busy window asks as it closes, later
    raise();
    activateWindow();
    const QString name = controls_->File_name();
    const QString question = name.isEmpty() ? tr("Новый образ изменен. Выйти без сохранения?")
                                            : tr("Образ %1 изменен. Выйти без сохранения?").arg(name);
    if (!query_->Ask_yes_no(question, tr("Выход"))) return false;
    exit_confirmed_ = true;
  }
  return close();
}

void TSDIAppForm::HelpAbout1Execute() { query_->Show_modal(About_box()); }
