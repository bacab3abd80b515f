// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: its actions and their keys, menus, tool bar, buttons, grid,
// progress bar and status bar, built once.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "ui/SDIMAIN.h"
#include "ui/dir_grid.h"
#include "ui/tool_bar.h"
#include "ui/ui_helpers.h"

namespace {

// Builds the window's actions, menus, tool bar and controls and joins their signals to the form's
// handlers. A triggered action or clicked button runs a small lambda that hands the handler to
// Run_command, so keys, menus and buttons share one path into the same methods. Build_actions has
// to come first: the menus and the tool bar find its actions by object name and take undo_ and
// redo_ from the fields it sets. Build_tool_bar comes before Build_controls, whose tab order needs
// Edit1 and Edit2. PopupMenu1, made with the menus, is read only when the grid asks for it.
const char* const Pictures[] = {"new",    "open",   "save", "add",  "delete",
                                "check",  "rename", "copy", "undo", "redo"};

// The index runs from 0 to 9 and is not checked, so a caller filters out the -1 that stands for
// "no picture". Index 3 gives the picture named "add".
QIcon Action_picture(int index) { return QIcon(Picture(Pictures[index])); }

}  // namespace

// The form is the parent: it owns the action, and findChild can later return it by the object name
// given here, so each name has to be unique among the form's actions.
QAction* TSDIAppForm::Make_action(const char* name, const QString& text, int picture,
                                  void (TSDIAppForm::*handler)()) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  if (picture >= 0) action->setIcon(Action_picture(picture));
  // Both lambdas copy the handler pointer, because the connection outlives this call and its
  // parameters.
  connect(action, &QAction::triggered, this,
          [this, handler] { Run_command([this, handler] { (this->*handler)(); }); });
  // Undo and redo are not made by this method and so do not enter this list.
  command_actions_.append(action);
  return action;
}

// Some commands have two rows with the same handler: one for the menu bar, with a short text and
// perhaps a key, and one for the pop-up, with a longer text and no key. FileAddItem has Insert and
// File_add has none, yet both run ADD_to_EDDClick. Giving both rows the key would make it
// ambiguous in Qt, and neither action would be triggered by it.
void TSDIAppForm::Build_actions() {
  // Texts are kept untranslated: QT_TR_NOOP only marks them for the translation tools, and the
  // loop below calls tr() on them. A picture of -1 means no icon, {} no key, and a null hint no
  // hint.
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
    // Made here and not by Make_action, since the handler needs the message and the direction,
    // which a plain member pointer cannot carry.
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setIcon(Action_picture(picture));
    // Both start disabled, and nothing in this method enables them.
    action->setEnabled(false);
    // The message and direction are copied, as the parameters are gone by the time the action is
    // triggered.
    connect(action, &QAction::triggered, this, [this, done, undoing] {
      // Captures by reference, so Run_command has to call it before it returns.
      Run_command([&] {
        // Read before the step is taken, because moving through the history changes which step the
        // text belongs to. A text of "исправление КС" is reported as "Отменено: исправление КС".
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
  // Either key repeats the step; Qt shows the first one in the menu.
  redo_->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
  Set_hint(redo_, tr("Повторить|Повторить отменённое изменение"));
}

void TSDIAppForm::Build_menus() {
  // An unknown name gives null, so renaming a row in Build_actions needs the same change here and
  // in Build_tool_bar.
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

  // Belongs to no menu bar: the grid's Popup_requested signal opens it at the point clicked. Its
  // file and image entries are the long-worded rows of the action table.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addActions({action("File_add"), action("File_ren"), action("File_Load"),
                          action("File_view"), action("File_del")});
  // The same two objects as in the edit menu, so a change of their enabled state shows in both
  // places.
  PopupMenu1->addActions({action("EditCopyFiles"), action("EditPasteFiles")});
  PopupMenu1->addSeparator()->setObjectName("R1");
  PopupMenu1->addActions({action("EDD_Clear"), action("EDD_load"), action("EDD_save")});
  PopupMenu1->addSeparator()->setObjectName("R2");
  PopupMenu1->addAction(action("EDD_KS"));
  // Has to stay last: findChildren sees just the menus that exist by now, both those under the
  // menu bar and PopupMenu1.
  for (QMenu* menu : findChildren<QMenu*>()) menu->setFont(font());  // pop-ups inherit none
}

// The bar shows the same action objects as the menus, so text, icon and enabled state need no
// second update.
void TSDIAppForm::Build_tool_bar(QWidget* client) {
  ToolBar1 = new Space_tool_bar(client, {findChild<QAction*>("FileNew1"), findChild<QAction*>("FileOpen1"),
                                         findChild<QAction*>("FileSave1"), undo_, redo_});
  // Second pointers to fields the bar created, kept so that the form can reach them directly.
  Edit1 = ToolBar1->Edit1;
  Edit2 = ToolBar1->Edit2;
  // activated comes from a choice by the user, not from setting the index in code, so showing the
  // current disk does not choose it again. The box counts from 0 and Choose_disk from 1: the first
  // entry calls Choose_disk(1).
  connect(ToolBar1->Disk_box, &QComboBox::activated, this,
          [this](int index) { Run_command([this, index] { Choose_disk(index + 1); }); });
  command_buttons_.append(ToolBar1->Disk_box);
}

// The button's counterpart of Make_action, with the same route through Run_command. The place is
// in pixels relative to client, which owns the button.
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

// Positions are fixed pixels with no layout, so a change of one size means checking its
// neighbours: the grid ends at x = 649 and the buttons start at 664.
void TSDIAppForm::Build_controls(QWidget* client) {
  Tab_fn = new Dir_grid(client);
  Tab_fn->setGeometry(8, 40, 641, 340);
  // Connected without a wrapper, as Drop_files calls Run_command itself.
  connect(Tab_fn, &Dir_grid::Files_dropped, this, &TSDIAppForm::Drop_files);
  connect(Tab_fn, &Dir_grid::Copies_dropped, this, [this](const QByteArray& copies, const QByteArray& source) {
    // Without this test each file would meet its own name in Paste_copies and the user would be
    // asked to replace it with itself.
    if (source == Drag_source()) return;  // dropped where it came from
    Run_command([&] {
      // Data that cannot be decoded gives no files, and the drop then ends without a message.
      if (auto files = Decode_copies(copies)) Paste_copies(std::move(*files));
    });
  });
  connect(Tab_fn, &Dir_grid::Drag_requested, this,
          [this](const QList<int>& files) { Run_command([&] { Drag_files_out(files); }); });
  // Opening the menu is no command in itself; the action chosen from it goes through Run_command
  // on its own.
  connect(Tab_fn, &Dir_grid::Popup_requested, this, [this](QPoint at) { PopupMenu1->popup(at); });
  connect(Tab_fn, &Dir_grid::Cell_double_clicked, this, [this](int slot) {
    // Tested ahead of Run_command so that a double click during a running command does not move
    // the selection either.
    if (busy_) return;
    // View_file takes the selected slot and no argument, so the clicked one has to be selected
    // first.
    Tab_fn->Select_only(slot);
    Run_command([this] { View_file(); });
  });

  // clang-format off
  auto* add = Make_button(client, "ADD_to_EDD", tr("Добавить"), tr("Добавить файл в образ КД"), {664, 40, 113, 25}, &TSDIAppForm::ADD_to_EDDClick);
  // These local pointers serve the tab order at the end. The column steps by 40 pixels (40, 80,
  // 120, 160), and the checksum button stands apart at 232.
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

  // A child of client with its own geometry, not the bar that QMainWindow would create and place.
  StatusBar = new QStatusBar(client);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setGeometry(0, 407, 782, 19);
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setAutoFillBackground(true);
  // Placed by hand: the status bar's own layout leaves 14 of its 19 pixels to the text,
  // too few for the font's descenders.
  const int panel_left[] = {0, 204}, panel_right[] = {200, 782};
  for (int i = 0; i < 2; ++i) {
    // Only a child of the bar, never passed to addWidget, so the bar's layout leaves its geometry
    // alone.
    status_panels_[i] = new QLabel(StatusBar);
    status_panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    // The first panel is 200 - 0 = 200 pixels wide and the second 782 - 204 = 578, with a gap of 4
    // between them.
    status_panels_[i]->setGeometry(panel_left[i], 0, panel_right[i] - panel_left[i], 19);
    status_panels_[i]->setIndent(2);
  }
  Timer1Timer();

  // Each call puts its second widget right after its first, so the chain has to be built in order:
  // add, delete, checksums, Edit1, Edit2, grid, rename, copy. It differs from the buttons' order
  // on screen.
  setTabOrder(add, del);
  setTabOrder(del, test);
  setTabOrder(test, Edit1);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Tab_fn);
  setTabOrder(Tab_fn, ren);
  setTabOrder(ren, load);
  add->setFocus();
}
