// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SDIMAIN.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>

#include "kd/directory.h"
#include "kd/image_file.h"
#include "kd/names.h"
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
QColor Face_colour() { return QApplication::palette().color(QPalette::Button); }

}  // namespace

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
