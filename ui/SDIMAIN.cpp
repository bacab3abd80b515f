// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SDIMAIN.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include "kd/add_file.h"
#include "kd/byte_runs.h"
#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "kd/rename_delete.h"
#include "ui/ABOUT.h"
#include "ui/dir_grid.h"
#include "ui/document.h"
#include "ui/form_ren.h"
#include "ui/tool_bar.h"
#include "ui/viewer.h"
#include "ui/ui_helpers.h"

namespace {

QString Plain_caption() { return QCoreApplication::translate("TSDIAppForm", "Вектор-06Ц - Сорвикс"); }
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
const char* const Pictures[] = {"new",    "open",   "save", "add",  "delete",
                                "check",  "rename", "copy", "undo", "redo"};

QIcon Action_picture(int index) { return QIcon(Picture(Pictures[index])); }

// The status text of an add's outcome.
QString Add_outcome_text(kd::Add_outcome outcome) {
  switch (outcome) {
    case kd::Add_outcome::Ok:
      return QCoreApplication::translate("TSDIAppForm", "Файл добавлен в образ КД.");
    case kd::Add_outcome::No_space:
      return QCoreApplication::translate("TSDIAppForm", "Нет свободного места!");
    case kd::Add_outcome::No_dir_space:
      return QCoreApplication::translate("TSDIAppForm", "Нет свободного места в каталоге!");
    case kd::Add_outcome::Write_failed:
      break;
  }
  return QCoreApplication::translate("TSDIAppForm", "Ошибка записи файла в образ КД.");
}

QColor Face_colour() { return QApplication::palette().color(QPalette::Button); }

// The part of a path after its last "/", searched back to its second character; when there
// is none, the whole path or nothing.
QString After_last_slash(const QString& path, bool whole_if_none) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash >= 1) return path.mid(slash + 1);
  return whole_if_none ? path : QString();
}

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// "3:GAME.COM": a file's user area and name, as kdtool names it.
QString Name_with_user(const kd::Slot& key) {
  const QString name = From_cp1251(kd::Default_host_name(key));
  return QString::number(key[kd::User_byte], 16).toUpper() + ":" + name;
}

// Whether one more name is to be replaced: as answered "for all" before, else as the user
// answers the replace question with text, which may itself answer for all.
bool Replace_wanted(User_query& query, std::optional<Replace_answer>& for_all, const QString& text) {
  Replace_answer answer = for_all.value_or(Replace_answer::No);
  if (!for_all) answer = query.Ask_replace(text, QCoreApplication::translate("TSDIAppForm", "Замена файла"));
  if (answer == Replace_answer::Yes_to_all || answer == Replace_answer::No_to_all) for_all = answer;
  return answer == Replace_answer::Yes || answer == Replace_answer::Yes_to_all;
}

// A dropped file that opens instead of being added: an .edd, or a file of 2 to 16 disks.
bool Looks_like_image(const QString& path) {
  const qint64 size = QFileInfo(path).size();
  return path.endsWith(".edd", Qt::CaseInsensitive) ||
         (size % kd::Image_size == 0 && size >= 2 * kd::Image_size &&
          size <= qint64{kd::Max_disks} * kd::Image_size);
}

}  // namespace

class TSDIAppForm::Command_lock {
 public:
  explicit Command_lock(TSDIAppForm& form) : form_(form) {
    form_.busy_ = true;
    form_.Set_commands_enabled(false);
  }
  ~Command_lock() {
    form_.busy_ = false;
    form_.Set_commands_enabled(true);
    if (form_.close_pending_) {
      form_.close_pending_ = false;
      QTimer::singleShot(0, &form_, &QWidget::close);
    }
  }

 private:
  TSDIAppForm& form_;
};

void TSDIAppForm::Show_step(const QList<int>& selected) {
  ToolBar1->Disk_box->setCurrentIndex(doc_.Disk() - 1);
  Show_directory();
  Tab_fn->Select(selected);
  setWindowTitle(Caption());
}

void TSDIAppForm::Show_history() {
  undo_->setEnabled(!busy_ && doc_.Can_undo());
  redo_->setEnabled(!busy_ && doc_.Can_redo());
}

Image_document::Step TSDIAppForm::Begin_step() { return {doc_, Tab_fn->Selected_slots()}; }

void TSDIAppForm::End_step(Image_document::Step& step, const QString& text) {
  step.Done(text, Tab_fn->Selected_slots());
}

TSDIAppForm::TSDIAppForm() {
  static int windows_made = 0;  // orders the windows; no image state
  made_ = ++windows_made;
  Q_INIT_RESOURCE(resources);  // the pictures live in this static library
  setWindowTitle(Plain_caption());
  setWindowIcon(QIcon(Picture("icon")));
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(13);
  setFont(font);
  setContextMenuPolicy(Qt::NoContextMenu);

  auto* client = new QWidget(this);
  client->setObjectName("client");
  client->setFixedSize(782, 426);
  setCentralWidget(client);
  Build_actions();
  Build_menus();
  Build_tool_bar(client);
  Build_controls(client);
  setFixedSize(782, 426 + menuBar()->sizeHint().height());

  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, &TSDIAppForm::Timer1Timer);
  qApp->installEventFilter(this);
  FormCreate();
  Fit_texts(this);
}

TSDIAppForm::~TSDIAppForm() { qApp->removeEventFilter(this); }

bool TSDIAppForm::Replace_confirmed(const std::string& path, const QString& short_name,
                                    bool may_be_own) {
  if (!kd::Identity_of(path)) return true;  // nothing there to lose
  using State = kd::Known_image_file::State;
  const State state = may_be_own ? doc_.State_of(path) : State::Other;
  if (state == State::Unchanged) return true;
  const QString question = state == State::Changed ? tr("Файл %1 изменен другой программой. Заменить?")
                                                     : tr("Файл %1 уже есть. Заменить?");
  return query_->Ask_yes_no(question.arg(short_name), tr("Замена файла"), false);
}

TAboutBox& TSDIAppForm::About_box() {
  if (!about_box_) about_box_ = new TAboutBox(this);
  return *about_box_;
}

TForm1& TSDIAppForm::Form1() {
  if (!form1_) form1_ = new TForm1(doc_.State(), this);
  return *form1_;
}

void TSDIAppForm::FormCreate() {
  Show_directory();
  Timer1.start();
}

QAction* TSDIAppForm::Make_action(const char* name, const QString& text, int picture,
                                  void (TSDIAppForm::*handler)()) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  if (picture >= 0) action->setIcon(Action_picture(picture));
  connect(action, &QAction::triggered, this,
          [this, handler] { Run_command([this, handler] { (this->*handler)(); }); });
  command_actions_.append(action);
  return action;
}

void TSDIAppForm::Build_actions() {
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
      {"FileExit1", QT_TR_NOOP("E&xit"), -1, {}, QT_TR_NOOP("Exit|Выход из программы"), &TSDIAppForm::FileExit1Execute},
      {"HelpAbout1", QT_TR_NOOP("&About..."), -1, {}, QT_TR_NOOP("About|Displays about"), &TSDIAppForm::HelpAbout1Execute},
      {"FileAddItem", QT_TR_NOOP("Добавить"), 3, QKeySequence(Qt::Key_Insert), nullptr, &TSDIAppForm::ADD_to_EDDClick},
      {"FileRenItem", QT_TR_NOOP("Переименовать"), 6, {}, nullptr, &TSDIAppForm::File_renClick},
      {"FileCopyItem", QT_TR_NOOP("Копировать"), 7, QKeySequence("Ctrl+C"), nullptr, &TSDIAppForm::LOAD_of_EDDClick},
      {"FileDelItem", QT_TR_NOOP("Удалить"), 4, QKeySequence(Qt::Key_Delete), nullptr, &TSDIAppForm::DEL_on_EDDClick},
      {"FileViewItem", QT_TR_NOOP("Просмотр"), -1, QKeySequence(Qt::Key_F3), nullptr, &TSDIAppForm::View_file},
      {"EditCopyFiles", QT_TR_NOOP("Копировать файлы"), -1, QKeySequence("Ctrl+Shift+C"), nullptr, &TSDIAppForm::Copy_files_to_clipboard},
      {"EditPasteFiles", QT_TR_NOOP("Вставить файлы"), -1, QKeySequence("Ctrl+V"), nullptr, &TSDIAppForm::Paste_files},
      {"CalcKSItem", QT_TR_NOOP("Проверить КС"), 5, {}, nullptr, &TSDIAppForm::TEST_KSClick},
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
    QAction* action = Make_action(s.name, tr(s.text), s.picture, s.handler);
    action->setShortcut(s.shortcut);
    if (s.hint) Set_hint(action, tr(s.hint));
  }
  // Undo and redo are enabled by the history as well as by the long loops.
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
        Report(done.arg(text), 0);
      });
    });
    return action;
  };
  undo_ = history_action("EditUndo", tr("Отменить"), 8, tr("Отменено: %1"), true);
  undo_->setShortcut(QKeySequence("Ctrl+Z"));
  Set_hint(undo_, tr("Отменить|Отменить последнее изменение образа"));
  redo_ = history_action("EditRedo", tr("Повторить"), 9, tr("Повторено: %1"), false);
  redo_->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
  Set_hint(redo_, tr("Повторить|Повторить отменённое изменение"));
}

void TSDIAppForm::Build_menus() {
  auto action = [this](const char* name) { return findChild<QAction*>(name); };
  QMenu* file1 = menuBar()->addMenu(tr("Образ"));
  file1->setObjectName("File1");
  file1->menuAction()->setStatusTip(tr("EDD related commands"));
  file1->addActions({action("FileNew1"), action("FileNewWindow"), action("FileOpen1"), action("FileSave1")});
  file1->addSeparator()->setObjectName("N1");
  file1->addAction(action("FileExit1"));
  QMenu* edit = menuBar()->addMenu(tr("Правка"));
  edit->setObjectName("EditMenu");
  edit->addActions({undo_, redo_});
  edit->addSeparator();
  edit->addActions({action("EditCopyFiles"), action("EditPasteFiles")});
  QMenu* file2 = menuBar()->addMenu(tr("Файл"));
  file2->setObjectName("File2");
  file2->addActions({action("FileAddItem"), action("FileRenItem"), action("FileCopyItem"),
                     action("FileViewItem"), action("FileDelItem")});
  QMenu* utils1 = menuBar()->addMenu(tr("Инструмент"));
  utils1->setObjectName("Utils1");
  utils1->addAction(action("CalcKSItem"));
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

void TSDIAppForm::Build_tool_bar(QWidget* client) {
  ToolBar1 = new Space_tool_bar(client, {findChild<QAction*>("FileNew1"), findChild<QAction*>("FileOpen1"),
                                         findChild<QAction*>("FileSave1"), undo_, redo_});
  Edit1 = ToolBar1->Edit1;
  Edit2 = ToolBar1->Edit2;
  connect(ToolBar1->Disk_box, &QComboBox::activated, this,
          [this](int index) { Run_command([this, index] { Choose_disk(index + 1); }); });
  command_buttons_.append(ToolBar1->Disk_box);
}

QPushButton* TSDIAppForm::Make_button(QWidget* client, const char* name, const QString& text,
                                      const QString& hint, QRect place,
                                      void (TSDIAppForm::*handler)()) {
  auto* button = new QPushButton(text, client);
  button->setObjectName(name);
  button->setGeometry(place);
  Set_hint(button, hint);
  Press_with_enter(button);
  connect(button, &QPushButton::clicked, this,
          [this, handler] { Run_command([this, handler] { (this->*handler)(); }); });
  command_buttons_.append(button);
  return button;
}

void TSDIAppForm::Build_controls(QWidget* client) {
  Tab_fn = new Dir_grid(client);
  Tab_fn->setGeometry(8, 40, 641, 340);
  connect(Tab_fn, &Dir_grid::Files_dropped, this, &TSDIAppForm::Drop_files);
  connect(Tab_fn, &Dir_grid::Copies_dropped, this, [this](const QByteArray& copies, const QByteArray& source) {
    if (source == Drag_source()) return;  // dropped where it came from
    Run_command([&] {
      if (auto files = Decode_copies(copies)) Paste_copies(std::move(*files));
    });
  });
  connect(Tab_fn, &Dir_grid::Drag_requested, this,
          [this](const QList<int>& files) { Run_command([&] { Drag_files_out(files); }); });
  connect(Tab_fn, &Dir_grid::Popup_requested, this, [this](QPoint at) { PopupMenu1->popup(at); });
  connect(Tab_fn, &Dir_grid::Cell_double_clicked, this, [this](int slot) {
    if (busy_) return;
    Tab_fn->Select_only(slot);
    Run_command([this] { View_file(); });
  });

  // clang-format off
  auto* add = Make_button(client, "ADD_to_EDD", tr("Добавить"), tr("Добавить файл в образ КД"), {664, 40, 113, 25}, &TSDIAppForm::ADD_to_EDDClick);
  auto* ren = Make_button(client, "REN_File", tr("Переименовать"), tr("Переименовать файл"), {664, 80, 113, 25}, &TSDIAppForm::File_renClick);
  auto* load = Make_button(client, "LOAD_of_EDD", tr("Копировать"), tr("Копировать файл с образа КД на диск"), {664, 120, 113, 25}, &TSDIAppForm::LOAD_of_EDDClick);
  auto* del = Make_button(client, "DEL_on_EDD", tr("Удалить"), tr("Удалить файл из образа КД"), {664, 160, 113, 25}, &TSDIAppForm::DEL_on_EDDClick);
  auto* test = Make_button(client, "TEST_KS", tr("Проверить КС"), tr("Проверить контрольные суммы образа КД"), {664, 232, 113, 25}, &TSDIAppForm::TEST_KSClick);
  // clang-format on

  auto* label5 = new QLabel(tr("На поле директория образа КД нажать правую кнопку мыши."), client);
  label5->setObjectName("Label5");
  label5->setGeometry(656, 296, 113, 81);
  label5->setWordWrap(true);
  label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(8, 384, 766, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  StatusBar = new QStatusBar(client);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setGeometry(0, 407, 782, 19);
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setAutoFillBackground(true);
  // Placed by hand: the status bar's own layout leaves 14 of its 19 pixels to the text,
  // too few for the font's descenders.
  const int panel_left[] = {0, 204}, panel_right[] = {200, 782};
  for (int i = 0; i < 2; ++i) {
    status_panels_[i] = new QLabel(StatusBar);
    status_panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    status_panels_[i]->setGeometry(panel_left[i], 0, panel_right[i] - panel_left[i], 19);
    status_panels_[i]->setIndent(2);
  }
  Timer1Timer();

  setTabOrder(add, del);
  setTabOrder(del, test);
  setTabOrder(test, Edit1);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Tab_fn);
  setTabOrder(Tab_fn, ren);
  setTabOrder(ren, load);
  add->setFocus();
}

void TSDIAppForm::Run_command(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::runtime_error& e) {  // kd::Host_error, or kd::Image_error in a race
    Show_directory();
    query_->Show_error(QString::fromStdString(e.what()));
  }
  Show_history();
}

void TSDIAppForm::Set_commands_enabled(bool enabled) {
  for (QAction* action : command_actions_) action->setEnabled(enabled);
  for (QWidget* button : command_buttons_) button->setEnabled(enabled);
  undo_->setEnabled(enabled && doc_.Can_undo());
  redo_->setEnabled(enabled && doc_.Can_redo());
  Tab_fn->Set_busy(!enabled);
}

void TSDIAppForm::Process_events_at(int position) {
  ProgressBar1->setValue(position);
  QCoreApplication::processEvents();
}

void TSDIAppForm::Start_Timer(int flag) {
  Timer1.stop();
  QPalette palette = StatusBar->palette();
  palette.setColor(QPalette::Window, flag == 0 ? Green : Red);
  StatusBar->setPalette(palette);
  Timer1.start();
}

void TSDIAppForm::Timer1Timer() {
  Timer1.stop();
  QPalette palette = StatusBar->palette();
  palette.setColor(QPalette::Window, Face_colour());
  StatusBar->setPalette(palette);
}

void TSDIAppForm::Status(const QString& text) { status_panels_[1]->setText(text); }

std::function<void()> TSDIAppForm::Waiting_for(const QString& path) {
  return [this, path] {
    Status("waiting for " + After_last_slash(path, false) + ": another program is using it");
    status_panels_[1]->repaint();  // the wait that follows lets no event through
  };
}

void TSDIAppForm::Report(const QString& text, int flag) {
  Status(text);
  Start_Timer(flag);
}

void TSDIAppForm::View_file() {
  const int slot = Tab_fn->Current_selected_slot();
  if (slot < 0 || kd::Slot_is_empty(doc_.State(), slot)) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  auto* viewer = new Viewer(this, doc_.State(), slot, doc_.Disk(), Host_name(slot));
  viewers_ << viewer;
  viewer->show();
}

void TSDIAppForm::Close_viewers(bool all) {
  for (const QPointer<Viewer>& viewer : viewers_)
    if (viewer && (all || !viewer->Shows_current(doc_.State(), doc_.Disk()))) viewer->close();
  viewers_.removeAll(nullptr);
}

void TSDIAppForm::Show_directory() {
  Close_viewers(false);  // a viewer never shows bytes that are gone
  QStringList texts;
  QList<bool> listed;
  const kd::KD_state& kd = doc_.State();
  for (int l = 0; l < kd::Dir_entries; ++l) {
    // The core's "нет файлов" in the window's language.
    texts << (kd.Tab_fn[l] == kd::No_files_text ? tr("нет файлов") : From_cp1251(kd.Tab_fn[l]));
    listed << kd::Slot_is_listed(kd, l);
  }
  Tab_fn->Show_listing(texts);
  Tab_fn->Set_listed(listed);
  if (doc_.Disk_formatted()) {
    ToolBar1->Show_space(kd.Total_K - kd.Free_K, kd.Free_K);
  } else {
    ToolBar1->Show_space(0, 0);  // a disk never formatted has no room at all
  }
}

QList<int> TSDIAppForm::Selected_files() const {
  QList<int> files;
  for (int slot : Tab_fn->Selected_slots())
    if (!kd::Slot_is_empty(doc_.State(), slot)) files << slot;
  return files;
}

QString TSDIAppForm::Host_name(int slot) const {
  return From_cp1251(kd::Default_host_name(doc_.State().File_tab[slot]));
}

QString TSDIAppForm::Eleven_characters(int slot) const {
  const kd::Slot& file = doc_.State().File_tab[slot];
  return From_cp1251(std::string(file.begin() + kd::Name_byte, file.begin() + kd::EX_byte));
}

QString TSDIAppForm::Caption() const {
  if (doc_.Path().empty()) return Plain_caption();  // a new image has no file yet
  const QString disk = doc_.Disks() > 1 ? tr(", диск %1").arg(doc_.Disk()) : "";
  return Plain_caption() + " :" + After_last_slash(QFile::decodeName(doc_.Path().c_str()), false) + disk;
}

bool TSDIAppForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    status_panels_[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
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
  QStringList files;
  for (const QString& path : paths)
    if (!QFileInfo(path).isDir()) files << path;
  const bool folders = files.size() < paths.size();
  Run_command([&] {
    if (paths.size() == 1 && files.size() == 1 && Looks_like_image(files[0])) {
      const bool changed = doc_.Changed();
      if (Discard_confirmed() && !Open_image(files[0])) doc_.Set_changed(changed);
      return;
    }
    if (!files.isEmpty() && Disk_refused()) return;
    for (const QString& file : files)
      if (!Add_host_file(file)) return;  // a cancelled dialog stops the rest
    if (folders) Report(tr("Папки не добавляются."), 1);
  });
}

QMimeData* TSDIAppForm::Files_data(const QList<int>& files) {
  if (!drag_folder_) drag_folder_ = std::make_unique<QTemporaryDir>();
  const QString folder = drag_folder_->path() + "/" + QString::number(++drags_);
  QDir().mkpath(folder);
  QList<QUrl> urls;
  for (int slot : files) {
    const QString path = folder + "/" + Host_name(slot);
    const int32_t total = kd::Count_records(doc_.State(), slot);
    if (kd::Copy_out_file(
            doc_.State(), slot, total, Local(path), [](int64_t) {}, kd::Links::Refuse) != 0) {
      Report(tr("Ошибка чтения файла с образа КД."), 1);
      return nullptr;
    }
    urls << QUrl::fromLocalFile(path);
  }
  auto* data = new QMimeData;
  data->setUrls(urls);  // a file manager receives real files
  data->setData(Copies_format, Encode_copies(doc_.Copies_of(files)));  // another window, exact ones
  return data;
}

void TSDIAppForm::Drag_files_out(const QList<int>& files) {
  if (QMimeData* data = Files_data(files)) {
    data->setData(Drag_source_format, Drag_source());
    query_->Drag_out(data);
  }
}

QByteArray TSDIAppForm::Drag_source() const {
  return QByteArray::number(QCoreApplication::applicationPid()) + ":" +
         QByteArray::number(reinterpret_cast<quintptr>(this));
}

void TSDIAppForm::Copy_files_to_clipboard() {
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  if (QMimeData* data = Files_data(files)) {
    QApplication::clipboard()->setMimeData(data);
    Report(tr("Файлов в буфере: %1.").arg(files.size()), 0);
  }
}

void TSDIAppForm::Paste_files() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  if (data->hasFormat(Copies_format)) {
    if (auto files = Decode_copies(data->data(Copies_format))) Paste_copies(std::move(*files));
    return;
  }
  QStringList paths;  // a file manager's copy: added as a drop adds them
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (!paths.isEmpty()) Drop_files(paths);
}

void TSDIAppForm::Paste_copies(std::vector<kd::File_copy> files) {
  if (Disk_refused()) return;
  std::optional<Replace_answer> for_all;
  std::vector<kd::File_copy> kept;
  for (kd::File_copy& file : files) {
    const QString question = tr("Файл %1 уже есть на образе. Заменить?").arg(Name_with_user(file.key));
    if (!doc_.Name_taken(file.key) || Replace_wanted(*query_, for_all, question))
      kept.push_back(std::move(file));
  }
  const auto room = doc_.Room_for(kept);
  if (room.needed.k > room.free.k) {
    Report(tr("Не хватает места: нужно %1 K, свободно %2 K.").arg(room.needed.k).arg(room.free.k), 1);
    return;
  }
  if (room.needed.entries > room.free.entries) {
    Report(tr("Не хватает записей каталога: нужно %1, свободно %2.").arg(room.needed.entries).arg(room.free.entries), 1);
    return;
  }
  auto step = Begin_step();
  const kd::Add_outcome outcome = doc_.Paste(kept);
  Show_directory();
  if (outcome != kd::Add_outcome::Ok) {
    Report(Add_outcome_text(outcome), 1);
    return;
  }
  End_step(step, tr("вставка %1 файлов").arg(kept.size()));
  Report(tr("Вставлено файлов: %1.").arg(kept.size()), 0);
}

void TSDIAppForm::closeEvent(QCloseEvent* event) {
  if (busy_) {
    close_pending_ = true;
    event->ignore();
    return;
  }
  if (!exit_confirmed_ && doc_.Changed() &&
      !query_->Ask_yes_no(tr("Продолжить?"), tr("Образ был изменен."))) {
    event->ignore();
    return;
  }
  Close_viewers(true);
  event->accept();
}

bool TSDIAppForm::Discard_confirmed() {
  if (doc_.Changed() && query_->Ask_yes_no(tr("Продолжить?"), tr("Образ был изменен.")))
    doc_.Set_changed(false);
  return !doc_.Changed();
}

void TSDIAppForm::FileNew1Execute() {
  if (!Discard_confirmed()) return;
  Close_viewers(true);
  doc_.Clear();  // a new image, a new history
  ToolBar1->Show_disks(1, 1);
  Show_directory();
  Report(tr("Образ Квазидиска очищен."), 0);
  setWindowTitle(Plain_caption());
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

void TSDIAppForm::FileNewWindowExecute() { Open_new_window(); }

void TSDIAppForm::FileOpen1Execute() {
  const bool changed = doc_.Changed();
  if (Discard_confirmed() && !Open_image(query_->Choose_open_file(open_file_name_)))
    doc_.Set_changed(changed);  // this window stays as it was
}

void TSDIAppForm::Open_from_command_line(const QString& path) {
  Run_command([this, path] { Open_image(path); });
}

bool TSDIAppForm::Open_image(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {  // devices are kdtool's
    Report(tr("Файл НЕ Открыт! - отмена."), 1);
    return true;
  }
  for (TSDIAppForm* other : Windows())  // a file is open in one window only
    if (other != this && other->doc_.Holds(Local(path))) {
      other->raise();
      other->activateWindow();
      return false;
    }
  open_file_name_ = path;
  Command_lock lock(*this);
  const kd::Image_lock reading(Local(path), kd::Lock_mode::Shared, Waiting_for(path));
  kd::File_bytes file;  // the image changes only after a complete read
  try {
    const auto reading_starts = [this](int64_t size) {
      Status(tr("Чтение файла..."));
      ProgressBar1->setMaximum(static_cast<int>(size));
      ProgressBar1->setValue(0);
    };
    kd::Load_image_file(Local(path), file, reading_starts,
                        [this](int64_t done) { Process_events_at(static_cast<int>(done)); });
  } catch (const kd::Image_error& e) {
    if (e.problem != kd::Image_problem::Wrong_size) throw;  // replaced since it was chosen
    Status(tr("Размер файла НЕ 256К!"));
    open_file_name_.clear();
    Start_Timer(1);
    return true;
  }
  Status(tr("Файл %1 Считан в Образ КД!").arg(After_last_slash(path, false)));
  Close_viewers(true);
  const bool formatted = doc_.Take_file(std::move(file), Local(path));  // a new history
  ToolBar1->Show_disks(doc_.Disks(), 1);
  if (!formatted) Offer_to_format();
  Show_directory();
  setWindowTitle(Caption());
  open_file_name_.clear();
  Start_Timer(0);
  return true;
}

void TSDIAppForm::FileSave1Execute() {
  const QString path = query_->Choose_save_file(save_file_name_);
  if (path.isEmpty()) {
    Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  save_file_name_ = path;
  const QString short_name = After_last_slash(path, false);
  if (!Replace_confirmed(Local(path), short_name, true)) {
    Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  Status(tr("Запись файла..."));
  Command_lock lock(*this);
  // kdtool may be changing the same file
  const kd::Image_lock image_lock(Local(path), kd::Lock_mode::Exclusive, Waiting_for(path));
  const kd::File_bytes& file = doc_.Whole_file();
  ProgressBar1->setMaximum(static_cast<int>(file.size()));
  ProgressBar1->setValue(0);
  kd::Save_image_file(Local(path), file,
                      [this](int64_t at) { Process_events_at(static_cast<int>(at)); });
  doc_.Saved(Local(path));
  setWindowTitle(Caption());
  Report(tr("Файл %1 Записан.").arg(short_name), 0);
}

void TSDIAppForm::Offer_to_format() {
  const QString k = QString::number(doc_.Disk());
  if (query_->Ask_yes_no(tr("Диск %1 не размечен. Разметить?").arg(k), tr("Диск не размечен"), false))
    doc_.Format_chosen_disk(tr("разметка диска %1").arg(k), Tab_fn->Selected_slots());
}

void TSDIAppForm::Choose_disk(int k) {
  if (!doc_.Choose_disk(k)) Offer_to_format();  // the disk left keeps its changes until Save
  Show_directory();
  Tab_fn->Select_only(0);
  setWindowTitle(Caption());
}

bool TSDIAppForm::Disk_refused() {
  if (!doc_.Disk_formatted()) Report(tr("Диск не размечен."), 1);
  return !doc_.Disk_formatted();
}

// Closes this window, then every other one, each asking about its own changes: a No stops
// the exit and leaves the windows not yet closed open.
void TSDIAppForm::FileExit1Execute() {
  if (!query_->Ask_yes_no(tr("Образ КД изменен."), tr("Выйти из программы?"))) return;
  const QList<TSDIAppForm*> windows = Windows();
  exit_confirmed_ = true;
  if (!close()) return;
  for (TSDIAppForm* other : windows)
    if (other != this && !other->close()) return;
}

void TSDIAppForm::HelpAbout1Execute() { query_->Show_modal(About_box()); }

void TSDIAppForm::TEST_KSClick() {
  if (Disk_refused()) return;
  auto step = Begin_step();
  const int32_t repaired = doc_.Repair_checksums();
  End_step(step, tr("исправление КС"));
  Report(repaired == 0 ? tr("Ошибок КС нет.") : tr("Исправлено ошибок КС: %1").arg(repaired),
         repaired);
}

int TSDIAppForm::Run_rename_dialog() { return query_->Show_modal(Form1()); }

// The add command's name loops: until the name in Cur_entry is free or the user cancels.
bool TSDIAppForm::Resolve_name_clash(bool dialog_first) {
  if (dialog_first && Run_rename_dialog() != 1) return false;
  while (kd::Poisk_fn(doc_.State(), kd::Cur_slot) != 0) {
    Report(tr("Файл с таким именем уже есть."), 1);
    if (Run_rename_dialog() != 1) return false;
  }
  return true;
}

void TSDIAppForm::ADD_to_EDDClick() {
  if (!Disk_refused()) Add_host_file(query_->Choose_open_file(open_file_name_));
}

bool TSDIAppForm::Add_host_file(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {
    Report(tr("Отмена чтения файла!"), 1);
    return false;
  }
  open_file_name_ = path;
  kd::KD_state& kd = doc_.State();
  kd::Get_fn(kd, path.toStdString());
  int flag = 0;
  const bool valid = kd::Name_is_valid(kd.Cur_entry());
  if (!valid && !query_->Ask_yes_no(tr("Имя файла не корректно"), tr("Продолжить?"))) {
    Status(tr("Имя файла не корректно."));
    flag = 1;
  } else if (!Resolve_name_clash(!valid)) {
    Status(tr("Отмена переименования файла."));
    flag = 1;
  }
  const bool cancelled = flag != 0;
  if (flag == 0) {
    Command_lock lock(*this);
    const auto copy_starting = [this](int64_t size) {
      Status(tr("Чтение файла..."));
      // A range of 0..0 would turn the bar into a busy indicator: an empty file shows empty.
      ProgressBar1->setMaximum(static_cast<int>(std::max<int64_t>(size, 1)));
      ProgressBar1->setValue(0);
    };
    const kd::Slot key = kd.Cur_entry();  // as the name steps left it
    auto step = Begin_step();
    const auto outcome =
        doc_.Add(key, Local(path), copy_starting,
                 [this](int64_t done) { Process_events_at(static_cast<int>(done)); });
    if (outcome == kd::Add_outcome::Ok)
      End_step(step, tr("добавление %1").arg(From_cp1251(kd::Default_host_name(key))));
    Status(Add_outcome_text(outcome));
    flag = outcome == kd::Add_outcome::Ok ? 0 : 1;
    open_file_name_.clear();
  } else {
    kd::Refresh_after_change(kd);  // the add ends with it; a cancelled name step too
  }
  Show_directory();
  Start_Timer(flag);
  return !cancelled;
}

void TSDIAppForm::LOAD_of_EDDClick() {
  if (Disk_refused()) return;
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  if (files.size() > 1) {
    Copy_files_out(files);
    return;
  }
  const int slot = files[0];
  save_file_name_ = Host_name(slot);
  Start_progress_of(slot);  // before the dialog, as copy-out always did
  const QString path = query_->Choose_save_file(save_file_name_);
  if (path.isEmpty()) {
    Start_Timer(0);
    return;
  }
  save_file_name_ = path;
  if (!Replace_confirmed(Local(path), After_last_slash(path, true), false)) {
    Start_Timer(0);  // as a cancelled dialog ends
    return;
  }
  Status(tr("Запись файла..."));
  Command_lock lock(*this);
  const int flag = Copy_out(slot, path, kd::Links::Follow);
  Report(flag == 0 ? tr("Файл %1 Записан.").arg(After_last_slash(path, true))
                   : tr("Ошибка чтения файла с образа КД."),
         flag);
}

int32_t TSDIAppForm::Start_progress_of(int slot) {
  const int32_t total = kd::Count_records(doc_.State(), slot);  // an empty file copies out empty
  ProgressBar1->setValue(0);
  ProgressBar1->setMaximum(std::max(total, 1));  // 0..0 would make a busy indicator
  return total;
}

int TSDIAppForm::Copy_out(int slot, const QString& path, kd::Links links) {
  const int32_t total = Start_progress_of(slot);
  return kd::Copy_out_file(
      doc_.State(), slot, total, Local(path), [this](int64_t i) { Process_events_at(static_cast<int>(i)); },
      links);
}

// Several files into one folder, each under its default host name, in listing order.
void TSDIAppForm::Copy_files_out(const QList<int>& files) {
  QStringList names;
  for (int slot : files) {
    if (names.contains(Host_name(slot))) {
      Report(tr("Файлы с одинаковым именем: %1.").arg(Host_name(slot)), 1);
      return;
    }
    names << Host_name(slot);
  }
  const QString folder = query_->Choose_folder(tr("Копировать файлы в папку"));
  if (folder.isEmpty()) {
    Start_Timer(0);  // as a cancelled copy-out ends
    return;
  }
  Command_lock lock(*this);
  std::optional<Replace_answer> for_all;
  int written = 0;
  for (int i = 0; i < files.size(); ++i) {
    const QString path = folder + "/" + names[i];
    if ((QFileInfo(path).exists() || QFileInfo(path).isSymLink()) &&
        !Replace_wanted(*query_, for_all, tr("Файл %1 уже есть. Заменить?").arg(names[i])))
      continue;
    Status(tr("Запись файла..."));
    if (Copy_out(files[i], path, kd::Links::Refuse) != 0) {  // the name came from the image
      Report(tr("Ошибка чтения файла с образа КД."), 1);
      Tab_fn->Select_only(files[0]);
      return;
    }
    ++written;
  }
  Report(tr("Записано файлов: %1.").arg(written), 0);
  Tab_fn->Select_only(files[0]);
}

void TSDIAppForm::File_renClick() {
  if (Disk_refused()) return;
  const int slot = Tab_fn->Current_selected_slot();
  kd::KD_state& kd = doc_.State();
  if (slot < 0 || kd::Slot_is_empty(kd, slot)) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  std::copy_n(kd.File_tab[slot].begin(), kd::File_key_size, kd.Cur_entry().begin());
  const int result = Run_rename_dialog();
  if (result == 2) {
    Report(tr("Отмена переименования файла."), 1);
    return;
  }
  if (result != 1) return;
  const QString old_name = Host_name(slot);
  auto step = Begin_step();
  if (!doc_.Rename(slot, kd.Cur_entry())) {  // as the dialog left it
    Report(tr("Файл с таким именем уже есть."), 1);
    return;
  }
  Show_directory();
  End_step(step, tr("переименование %1").arg(old_name));
  Report(tr("Переименование файла."), 0);
}

void TSDIAppForm::DEL_on_EDDClick() {
  if (Disk_refused()) return;
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  if (files.size() > 1) {
    Delete_files(files);
    return;
  }
  const QString name = Eleven_characters(files[0]);
  if (!query_->Ask_yes_no(name, tr("Удалить файл?"))) return;
  const QString host_name = Host_name(files[0]);
  auto step = Begin_step();
  doc_.Delete(files);
  Show_directory();
  End_step(step, tr("удаление %1").arg(host_name));
  Report(tr("Удален файл: %1").arg(name), 0);
}

// One question for all, "Нет" the default: Enter must not delete a dozen files.
void TSDIAppForm::Delete_files(const QList<int>& files) {
  QStringList lines;
  for (int i = 0; i < files.size() && i < 10; ++i) lines << Eleven_characters(files[i]);
  if (files.size() > 10) lines << tr("… и ещё %1").arg(files.size() - 10);
  if (!query_->Ask_yes_no(lines.join("\n"), tr("Удалить файлы?"), false)) return;
  auto step = Begin_step();
  doc_.Delete(files);
  Show_directory();
  Report(tr("Удалено файлов: %1.").arg(files.size()), 0);
  Tab_fn->Select_only(files[0]);
  End_step(step, tr("удаление файлов: %1").arg(files.size()));
}
