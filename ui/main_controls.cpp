// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_controls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

#include "kd/directory.h"
#include "kd/names.h"
#include "ui/dir_grid.h"
#include "ui/disk_map_window.h"
#include "ui/document.h"
#include "ui/tool_bar.h"
#include "ui/ui_helpers.h"
#include "ui/viewer.h"

namespace {

const QColor Green(0, 128, 0);
// The status bar's panels: the hint panel's right edge as the window was drawn, the gap
// between them, the bar's width.
constexpr int Hint_panel_right = 200, Panel_gap = 4, Status_bar_width = 782;
const QColor Red(255, 0, 0);

// Read afresh at each call, so a palette changed while the program runs shows the next time the
// status line loses its colour.
QColor Face_colour() { return QApplication::palette().color(QPalette::Button); }

}  // namespace

Main_controls::Main_controls(QWidget* client, Image_document& document, const Actions& actions)
    : document_(document), actions_(actions) {
  ToolBar1 = new Space_tool_bar(client, actions.tool_buttons);
  Edit1 = ToolBar1->Edit1;
  Edit2 = ToolBar1->Edit2;
  buttons_.append(ToolBar1->Disk_box);
  Tab_fn = new Dir_grid(client);
  Tab_fn->move(8, 40);  // the grid sizes itself to its rows
  Build_buttons(client);
  Build_status_line(client);
  QObject::connect(Tab_fn->selectionModel(), &QItemSelectionModel::selectionChanged, client, [this] {
    if (map_window_) map_window_->Show_selection(Tab_fn->Selected_slots());
  });
  QObject::connect(&Timer1, &QTimer::timeout, client, [this] { Timer1Timer(); });
  Timer1.setInterval(1000);
  Show_directory();
  Enable_by_document();
  Timer1.start();
}

// Row i of the table runs actions_.buttons[i], so the rows must keep that list's order and the
// list must hold five actions.
void Main_controls::Build_buttons(QWidget* client) {
  struct Button {
    const char* name;
    const char* text;
    const char* hint;
    QRect place;
  };
  // clang-format off
  const Button buttons[] = {
      {"ADD_to_EDD", QT_TR_NOOP("Добавить"), QT_TR_NOOP("Добавить файл в образ КД"), {664, 40, 113, 25}},
      {"REN_File", QT_TR_NOOP("Переименовать"), QT_TR_NOOP("Переименовать файл"), {664, 80, 113, 25}},
      {"LOAD_of_EDD", QT_TR_NOOP("Копировать"), QT_TR_NOOP("Копировать файл с образа КД на диск"), {664, 120, 113, 25}},
      {"DEL_on_EDD", QT_TR_NOOP("Удалить"), QT_TR_NOOP("Удалить файл из образа КД"), {664, 160, 113, 25}},
      {"TEST_KS", QT_TR_NOOP("Проверить КС"), QT_TR_NOOP("Проверить контрольные суммы образа КД"), {664, 232, 113, 25}},
  };
  // clang-format on
  QList<QPushButton*> made;
  for (int i = 0; i < 5; ++i) {
    // QT_TR_NOOP only marks the table's texts; tr looks them up here, so the translator has to be
    // installed before the controls are built.
    auto* button = new QPushButton(tr(buttons[i].text), client);
    button->setObjectName(buttons[i].name);
    button->setGeometry(buttons[i].place);
    Set_hint(button, tr(buttons[i].hint));
    Press_with_enter(button);
    QObject::connect(button, &QPushButton::clicked, actions_.buttons[i], &QAction::trigger);
    buttons_.append(button);
    made << button;
  }
  auto* label5 = new QLabel(tr("На поле директория образа КД нажать правую кнопку мыши."), client);
  label5->setObjectName("Label5");
  label5->setGeometry(656, 296, 113, 81);
  label5->setWordWrap(true);
  label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // Добавить, Удалить, Проверить КС, the space, the grid, Переименовать, Копировать
  const QList<QWidget*> tab_order = {made[0], made[3], made[4], Edit1, Edit2, Tab_fn, made[1], made[2]};
  for (int i = 1; i < tab_order.size(); ++i) QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);
  made[0]->setFocus();
}

void Main_controls::Build_status_line(QWidget* client) {
  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(8, 384, 766, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  StatusBar = new QStatusBar(client);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setGeometry(0, 407, Status_bar_width, 19);
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setAutoFillBackground(true);
  for (int i = 0; i < 2; ++i) {
    status_panels_[i] = new QLabel(StatusBar);
    status_panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    status_panels_[i]->setIndent(2);
  }
  Place_status_panels(Hint_panel_right);
  Timer1Timer();
}

// Placed by hand: the status bar's own layout leaves 14 of its 19 pixels to the text, too few
// for the font's descenders.
void Main_controls::Place_status_panels(int hint_right) {
  status_panels_[0]->setGeometry(0, 0, hint_right, 19);
  const int status_left = hint_right + Panel_gap;
  status_panels_[1]->setGeometry(status_left, 0, Status_bar_width - status_left, 19);
}

void Main_controls::Status(const QString& text) {
  status_panels_[1]->setText(text);
  if (!notice_.isEmpty()) Show_hint_panel();  // the notice's room follows the text's
}

void Main_controls::Report(const QString& text, int flag) {
  Status(text);
  Start_Timer(flag);
}

// Restarting the timer gives a new report its full second of colour even when the one before it is
// still showing.
void Main_controls::Start_Timer(int flag) {
  Timer1.stop();
  QPalette palette = StatusBar->palette();
  palette.setColor(QPalette::Window, flag == 0 ? Green : Red);
  StatusBar->setPalette(palette);
  Timer1.start();
}

// A QTimer repeats by default, so the slot stops it and a report is cleared once. Only the colour
// goes; the text stays until the next Status.
void Main_controls::Timer1Timer() {
  Timer1.stop();
  QPalette palette = StatusBar->palette();
  palette.setColor(QPalette::Window, Face_colour());
  StatusBar->setPalette(palette);
}

void Main_controls::Show_tip(const QString& tip) {
  tip_ = tip;
  Show_hint_panel();
}

void Main_controls::Show_notice(const QString& notice) {
  notice_ = notice;
  Show_hint_panel();
}

void Main_controls::Show_hint_panel() {
  QLabel* hint = status_panels_[0];
  if (notice_.isEmpty()) {
    Place_status_panels(Hint_panel_right);
  } else {
    const QLabel* status = status_panels_[1];
    const int status_needs = status->text().isEmpty() ? 0 : status->sizeHint().width();
    Place_status_panels(std::max(Hint_panel_right, Status_bar_width - Panel_gap - status_needs));
  }
  hint->setToolTip(notice_);
  if (!tip_.isEmpty() || notice_.isEmpty()) {
    hint->setText(tip_);
    return;
  }
  const int room = hint->contentsRect().width() - 2 * hint->indent();
  hint->setText(hint->fontMetrics().elidedText(notice_, Qt::ElideRight, room));
}

// The returned function holds its own copy of path but a bare pointer to the controls, so it must
// not be called after they are gone.
std::function<void()> Main_controls::Waiting_for(const QString& path) {
  return [this, path] {
    Status("waiting for " + After_last_slash(path, false) + ": another program is using it");
    status_panels_[1]->repaint();  // the wait that follows lets no event through
  };
}

void Main_controls::Start_progress(int64_t maximum) {
  ProgressBar1->setMaximum(static_cast<int>(std::max<int64_t>(maximum, 1)));
  ProgressBar1->setValue(0);
}

// User input can arrive inside this call, so a long command has to hold a Busy_lock around it;
// otherwise a click could start a second command in the middle of the first.
void Main_controls::Process_events_at(int64_t position) {
  ProgressBar1->setValue(static_cast<int>(position));
  QCoreApplication::processEvents();
}

void Main_controls::Show_directory() {
  Close_viewers(false);  // a viewer never shows bytes that are gone
  QStringList texts;
  QList<bool> listed;
  const kd::KD_state& kd = document_.State();
  for (int l = 0; l < kd.layout->dir_entries; ++l) {
    // The core's "нет файлов" in the window's language.
    texts << (kd.Tab_fn[l] == kd::No_files_text ? tr("нет файлов") : Shown_text(kd.Tab_fn[l], names_));
    listed << kd::Slot_is_listed(kd, l);
  }
  Tab_fn->Show_listing(texts);
  Tab_fn->Set_listed(listed);
  if (document_.Disk_formatted()) {
    ToolBar1->Show_space(kd.Total_K - kd.Free_K, kd.Free_K);
  } else {
    ToolBar1->Show_space(0, 0);  // a disk never formatted has no room at all
  }
}

void Main_controls::Show_names_in(kd::Code_page page) {
  names_ = page;
  Show_directory();
  for (const QPointer<Viewer>& viewer : viewers_)
    if (viewer) viewer->Show_title(page);
  Refresh_map();
}

// Disk numbers count from 1; the tool bar subtracts one to get the chooser's index.
void Main_controls::Show_disks() { ToolBar1->Show_disks(document_.Disks(), document_.Disk()); }

QString Main_controls::File_name() const {
  if (document_.Path().empty()) return {};  // a new image has no file yet
  return After_last_slash(QFile::decodeName(document_.Path().c_str()), false);
}

QString Main_controls::Document_name() const {
  const QString name = File_name();
  return document_.Disks() > 1 ? name + tr(", диск %1").arg(document_.Disk()) : name;
}

void Main_controls::Show_caption() {
  const QString name = Document_name();
  Tab_fn->window()->setWindowTitle(tr("Вектор-06Ц - Сорвикс") + (name.isEmpty() ? "" : " :" + name));
}

void Main_controls::Enable_by_document() {
  actions_.undo->setEnabled(!busy_ && document_.Can_undo());
  actions_.redo->setEnabled(!busy_ && document_.Can_redo());
  actions_.system_area->setEnabled(!busy_ && document_.Is_floppy());
}

void Main_controls::View_file() {
  const int slot = Tab_fn->Current_selected_slot();
  if (slot < 0 || kd::Slot_is_empty(document_.State(), slot)) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  auto* viewer = new Viewer(Tab_fn->window(), document_.State(), slot, document_.Disk(), names_);
  viewers_ << viewer;
  viewer->show();
}

// With all false, only viewers that no longer match the document's state and disk close. The list
// is pruned after the loop, so it does not change while it is walked; QPointer turns a destroyed
// viewer into the null that is removed.
void Main_controls::Close_viewers(bool all) {
  for (const QPointer<Viewer>& viewer : viewers_)
    if (viewer && (all || !viewer->Shows_current(document_.State(), document_.Disk()))) viewer->close();
  viewers_.removeAll(nullptr);
}

void Main_controls::Show_map() {
  const bool made = !map_window_;
  if (made) {
    map_window_ = new Disk_map_window(Tab_fn->window());
    QObject::connect(&map_window_->Squares(), &Block_squares::File_clicked, Tab_fn, &Dir_grid::Select_only);
  }
  Refresh_map();
  if (made) map_window_->Place_beside(*Tab_fn->window());  // once sized by its disk
  map_window_->show();
  map_window_->raise();
  map_window_->activateWindow();
}

void Main_controls::Refresh_map() {
  if (map_window_) map_window_->Show(document_.State(), names_, Document_name(), Tab_fn->Selected_slots());
}

void Main_controls::Close_windows() {
  Close_viewers(true);
  if (map_window_) map_window_->close();
}

void Main_controls::Set_commands_enabled(bool enabled) {
  for (QAction* action : actions_.commands) action->setEnabled(enabled);
  for (QWidget* button : buttons_) button->setEnabled(enabled);
  Tab_fn->Set_busy(!enabled);
  // Has to come last: the loop above enables its actions without regard to the document, and this
  // takes back undo, redo and the system area where they do not apply.
  Enable_by_document();
}

// busy_ is set first because Enable_by_document, reached through Set_commands_enabled, reads it.
// It is a flag and not a count, so locks must not be nested: the inner one's end would unlock
// everything.
Main_controls::Busy_lock::Busy_lock(Main_controls& controls) : controls_(controls) {
  controls_.busy_ = true;
  controls_.Set_commands_enabled(false);
}

Main_controls::Busy_lock::~Busy_lock() {
  controls_.busy_ = false;
  controls_.Set_commands_enabled(true);
  if (controls_.close_pending_) {
    controls_.close_pending_ = false;
    // Posted to the event loop, so the window closes after the command that held the lock has
    // returned, not in the middle of its clean-up.
    QTimer::singleShot(0, controls_.Tab_fn->window(), &QWidget::close);
  }
}
