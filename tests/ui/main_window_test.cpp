// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, its status feedback, the whole-image commands, and names in KOI-7.
#include <sys/stat.h>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/host_file.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/disk_map_window.h"

namespace {

// Drives the real main window through its menu actions, buttons, shortcuts and close events, then
// checks what a user would see against the state behind it. Each test builds its own Editor and
// puts the answers to coming dialogs into e.query before triggering a command, because the command
// runs to its end inside trigger(). Afterwards it compares the status text and colour, the grid
// cells, the title, the image bytes and KD_changed. That flag ties the tests together: it decides
// whether New, Open and closing ask first, and which commands clear it is a large part of what is
// checked.
const QString Caption = "Вектор-06Ц - Сорвикс";

// An image with two files, its checksum table right.
std::vector<uint8_t> Sample_image() {
  // Neither size is a whole number of kilobytes, so the listing must round up: 33692 bytes show as
  // 33K and 5000 bytes as 5K. Open_loads_the_image relies on both figures and on their sum, 38.
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(33 * 1024 - 100));
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(5000, 2));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// Returns a copy, so a snapshot taken before a command stays comparable after the command has
// touched the state.
std::vector<uint8_t> Image_of(Editor& e) {
  return {e.form.State().KD_image.begin(), e.form.State().KD_image.end()};
}

// igra.COM (3 K), priwet.TXT and README.TXT: a Vector-06C shows the first two as ИГРА.COM
// and ПРИВЕТ.TXT.
std::vector<uint8_t> Koi7_image() {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "igra", "COM", kd::test::Pattern(3000));
  kd::test::Add_bytes(*kd, "priwet", "TXT", kd::test::Pattern(500, 2));
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(100, 3));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// The settings file as the man page names it, in the test's own XDG_CONFIG_HOME.
QString Settings_file() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/kvasar/kvasar.conf"; }

// Инструмент -> Имена в КОИ-7, clicked in the opened menu.
void Click_koi7_names(TSDIAppForm& window) {
  auto* menu = window.findChild<QMenu*>("Utils1");
  menu->popup(window.mapToGlobal(QPoint(200, 20)));
  QVERIFY(QTest::qWaitForWindowExposed(menu));
  const QRect item = menu->actionGeometry(window.findChild<QAction*>("NamesKoi7Item"));
  QTest::mouseClick(menu, Qt::LeftButton, {}, item.center());
  QVERIFY(!menu->isVisible());
}

// The first columns of the grid's first three cells: user, name and extension.
QStringList Names_in_grid(TSDIAppForm& window) {
  auto* grid = window.findChild<QTableWidget*>("Tab_fn");
  QStringList names;
  for (int row = 0; row < 3; ++row) names << grid->item(row, 0)->text().left(13);
  return names;
}

const QStringList Latin_names = {"0 igra    COM", "0 priwet  TXT", "0 README  TXT"};
const QStringList Koi7_names = {"0 ИГРА    COM", "0 ПРИВЕТ  TXT", "0 README  TXT"};

// Text typed key by key, Cyrillic letters as a Russian keyboard gives them: QTest::keyClicks
// sends a character's Latin-1 byte alone, none for a Cyrillic one.
void Type(QWidget* field, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// The rename dialog's answer: typed text, then Изменить; what FN_start offered goes to offered.
std::function<int(QDialog&)> Rename_typing(const QString& text, QString* offered = nullptr) {
  return [text, offered](QDialog& d) {
    if (offered) *offered = d.findChild<QLineEdit*>("FN_start")->text();
    auto* edit = d.findChild<QLineEdit*>("FN_edit");
    edit->clear();
    Type(edit, text);
    QTest::mouseClick(d.findChild<QPushButton*>("FN_OK"), Qt::LeftButton);
    return d.result();
  };
}

void Click_cell(Editor& e, int row, Qt::KeyboardModifiers modifiers = {}) {
  auto* grid = e.Find<QTableWidget>("Tab_fn");
  const QPoint centre = grid->visualRect(grid->model()->index(row, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, centre);
}

QByteArray Name_bytes(const kd::Slot& slot) {
  return {reinterpret_cast<const char*>(slot.data() + kd::Name_byte), kd::EX_byte - kd::Name_byte};
}

}  // namespace

class Main_window_test : public QObject {
  Q_OBJECT

 private slots:
  // Tests never read or write the user's settings; each starts with none, names in 1251.
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"),
             "CTest gives the tests a settings folder of their own");
  }
  void init() { QFile::remove(Settings_file()); }

  // Инструмент -> Имена в КОИ-7: a check item that shows names in KOI-7 in every window at
  // once, kept in the settings file for the next run.
  void Koi7_names_are_a_choice_kept_between_runs() {
    const QString image = Temp_folder() + "/koi7.edd", copy = Temp_folder() + "/copy.edd";
    Write_bytes(image, Koi7_image());
    Write_bytes(copy, Koi7_image());
    {
      Editor e;
      QAction* item = e.Action("NamesKoi7Item");
      QCOMPARE(item->text(), QString("Имена в КОИ-7"));
      QVERIFY(item->isCheckable() && !item->isChecked());
      QVERIFY(e.Find<QMenu>("Utils1")->actions().contains(item));
      e.form.Open_from_command_line(image);
      QCOMPARE(Names_in_grid(e.form), Latin_names);
      TSDIAppForm* other = e.form.Open_new_window();
      other->Open_from_command_line(copy);
      Click_koi7_names(e.form);
      QVERIFY(item->isChecked());
      QCOMPARE(Names_in_grid(e.form), Koi7_names);
      QVERIFY(other->findChild<QAction*>("NamesKoi7Item")->isChecked());
      QCOMPARE(Names_in_grid(*other), Koi7_names);
      QFile settings(Settings_file());
      QVERIFY(settings.open(QIODevice::ReadOnly));
      QVERIFY(settings.readAll().contains("koi7_names=true"));
      delete other;
    }
    Editor again;  // the next run
    QVERIFY(again.Action("NamesKoi7Item")->isChecked());
    again.form.Open_from_command_line(image);
    QCOMPARE(Names_in_grid(again.form), Koi7_names);
    Click_koi7_names(again.form);
    QVERIFY(!again.Action("NamesKoi7Item")->isChecked());
    QCOMPARE(Names_in_grid(again.form), Latin_names);
    Editor third;
    QVERIFY(!third.Action("NamesKoi7Item")->isChecked());
    QVERIFY(again.query.Used_up());
  }

  // With KOI-7 names a viewer's caption, the map's tips, the questions and the status name
  // ИГРА.COM; a viewer open when the choice changes follows it.
  void Koi7_names_in_every_text_that_names_a_file() {
    Editor e;
    e.Load(Koi7_image());
    Click_koi7_names(e.form);
    Click_cell(e, 0);
    e.Action("FileViewItem")->trigger();
    auto* viewer = e.form.findChild<QDialog*>("Viewer");
    QCOMPARE(viewer->windowTitle(), QString("Просмотр: ИГРА.COM"));
    Click_koi7_names(e.form);
    QCOMPARE(viewer->windowTitle(), QString("Просмотр: igra.COM"));
    Click_koi7_names(e.form);
    QCOMPARE(viewer->windowTitle(), QString("Просмотр: ИГРА.COM"));

    e.Action("DiskMapItem")->trigger();
    Block_squares& squares = e.form.findChild<Disk_map_window*>("Disk_map")->Squares();
    int block = 0;
    while (squares.Map().blocks[block].use != kd::Block_use::File) ++block;
    QVERIFY(squares.Tip(block).startsWith(QString("Блок %1: 0:ИГРА.COM, записи 0-7").arg(block)));

    e.query.save_files = {""};
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.query.offered.last(), QString("save|ИГРА.COM"));
    const QString folder = Temp_folder();
    Write_bytes(folder + "/ИГРА.COM", {1});
    Click_cell(e, 1, Qt::ControlModifier);
    e.query.folders = {folder};
    e.query.replace_answers = {Replace_answer::No};
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.query.asked_replace.last(), QString("Замена файла|Файл ИГРА.COM уже есть. Заменить?"));
    e.Action("EditCopyFiles")->trigger();
    e.query.replace_answers = {Replace_answer::No_to_all};
    e.Action("EditPasteFiles")->trigger();
    QCOMPARE(e.query.asked_replace.last(), QString("Замена файла|Файл 0:ИГРА.COM уже есть на образе. Заменить?"));

    Click_cell(e, 0);
    e.query.yes_no = {true};
    e.Action("FileDelItem")->trigger();
    QCOMPARE(e.query.asked.last(), QString("Удалить файл?|ИГРА    COM"));
    QCOMPARE(e.Status(), QString("Удален файл: ИГРА    COM"));
    e.Action("EditUndo")->trigger();
    QCOMPARE(e.Status(), QString("Отменено: удаление ИГРА.COM"));
    QVERIFY(e.query.Used_up());
  }

  // The rename dialog shows KOI-7 names and takes Cyrillic letters as the capitals' bytes;
  // without the choice they are "A" as ever.
  void Rename_takes_typed_cyrillic_with_koi7_names_data() {
    QTest::addColumn<bool>("koi7");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("KOI-7") << true << "мир1.txt" << "0 ИГРА    COM" << "0 МИР1    TXT" << QByteArray("mir1    TXT");
    QTest::newRow("KOI-7, mixed") << true << "Йоd{.ъ" << "0 ИГРА    COM" << "0 ЙОDA    A  " << QByteArray("joDA    A  ");
    QTest::newRow("1251") << false << "мир1.txt" << "0 igra    COM" << "0 AAA1    TXT" << QByteArray("AAA1    TXT");
  }
  void Rename_takes_typed_cyrillic_with_koi7_names() {
    QFETCH(bool, koi7);
    QFETCH(QString, typed);
    QFETCH(QString, offered);
    QFETCH(QString, cell);
    QFETCH(QByteArray, bytes);
    Editor e;
    e.Load(Koi7_image());
    if (koi7) Click_koi7_names(e.form);
    Click_cell(e, 0);
    QString shown;
    e.query.modals = {Rename_typing(typed, &shown)};
    e.Find<QPushButton>("REN_File")->click();
    QCOMPARE(shown, offered);
    QCOMPARE(e.Status(), QString("Переименование файла."));
    QCOMPARE(e.Cell(0, 0).left(13), cell);
    QCOMPARE(Name_bytes(e.form.State().File_tab[0]), bytes);
    QVERIFY(e.query.Used_up());
  }

  // A Russian host file is added under the KOI-7 name of its letters; one whose name is taken
  // is renamed in KOI-7 too.
  void Add_proposes_koi7_names_for_russian_host_names_data() {
    QTest::addColumn<bool>("koi7");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("KOI-7") << true << "Привет.txt" << "0 ПРИВЕТ  TXT" << QByteArray("priwet  TXT");
    QTest::newRow("KOI-7, no Ъ") << true << "Объём.dat" << "0 ОБAЕМ   DAT" << QByteArray("obAem   DAT");
    QTest::newRow("1251") << false << "Привет.txt" << "0 AAAAAA  TXT" << QByteArray("AAAAAA  TXT");
  }
  void Add_proposes_koi7_names_for_russian_host_names() {
    QFETCH(bool, koi7);
    QFETCH(QString, host);
    QFETCH(QString, cell);
    QFETCH(QByteArray, bytes);
    Editor e;
    if (koi7) Click_koi7_names(e.form);
    const QString path = Temp_folder() + "/" + host;
    Write_bytes(path, kd::test::Pattern(700));
    e.query.open_files = {path};
    e.Find<QPushButton>("ADD_to_EDD")->click();
    QCOMPARE(e.Status(), QString("Файл добавлен в образ КД."));
    QCOMPARE(e.Cell(0, 0).left(13), cell);
    QCOMPARE(Name_bytes(e.form.State().File_tab[0]), bytes);
    if (!koi7) return;
    QString offered;
    e.query.open_files = {path};
    e.query.modals = {Rename_typing("ещё.txt", &offered)};  // the name is taken now
    e.Action("FileAddItem")->trigger();
    QCOMPARE(offered, cell);
    QCOMPARE(e.Cell(0, 1).left(13), QString("0 ЕЩЕ     TXT"));
    QVERIFY(e.query.Used_up());
  }

  // Copied out, dragged out or copied into a folder, a file gets its host name in the code
  // page of the names: ИГРА.COM with KOI-7.
  void Files_leave_with_the_names_shown_data() {
    QTest::addColumn<bool>("koi7");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("KOI-7") << true << QStringList{"ИГРА.COM", "ПРИВЕТ.TXT"};
    QTest::newRow("1251") << false << QStringList{"igra.COM", "priwet.TXT"};
  }
  void Files_leave_with_the_names_shown() {
    QFETCH(bool, koi7);
    QFETCH(QStringList, names);
    Editor e;
    e.Load(Koi7_image());
    if (koi7) Click_koi7_names(e.form);
    const QString folder = Temp_folder();
    Click_cell(e, 0);
    e.query.save_files = {folder + "/" + names[0]};
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.query.offered.last(), "save|" + names[0]);
    QCOMPARE(e.Status(), QString("Файл %1 Записан.").arg(names[0]));
    QCOMPARE(Read_bytes(folder + "/" + names[0]), *kd::test::Copy_out_bytes(e.form.State(), 0));

    auto* grid = e.Find<QTableWidget>("Tab_fn");
    const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, at + QPoint(40, 0), grid->viewport()->mapToGlobal(at + QPoint(40, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    QCOMPARE(e.query.dragged.size(), 1);
    QCOMPARE(QFileInfo(e.query.dragged[0].toLocalFile()).fileName(), names[1]);
    QCOMPARE(Read_bytes(e.query.dragged[0].toLocalFile()), *kd::test::Copy_out_bytes(e.form.State(), 1));

    const QString into = Temp_folder();
    Click_cell(e, 0);
    Click_cell(e, 1, Qt::ControlModifier);
    e.query.folders = {into};
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.Status(), QString("Записано файлов: 2."));
    QCOMPARE(QDir(into).entryList(QDir::Files, QDir::Name), QStringList({names[0], names[1]}));
    QVERIFY(e.query.Used_up());
  }
  void Start_up_state() {
    Editor e;
    QCOMPARE(e.form.windowTitle(), Caption);
    QCOMPARE(e.Cell(0, 0), QString("нет файлов"));
    for (int l = 1; l < 64; ++l) QVERIFY(e.Cell(l / 16, l % 16).isEmpty());
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("234"));
    QCOMPARE(e.Find<QLineEdit>("Edit2")->text(), QString("0"));
    QVERIFY(e.Status().isEmpty());
    QVERIFY(e.Hint_panel().isEmpty());
    QCOMPARE(e.Status_colour(), QApplication::palette().color(QPalette::Button));
    QCOMPARE(e.form.State().KD_changed, 0);
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->maximum(), 100);
    // Fixed size: the client area under the menu bar is 782 x 426.
    QCOMPARE(e.form.minimumSize(), e.form.maximumSize());
    QCOMPARE(e.Find<QWidget>("client")->size(), QSize(782, 426));
    // clang-format off
    const struct { const char* name; QRect place; } places[] = {
        {"Tab_fn", {8, 40, 641, 322}},       {"ADD_to_EDD", {664, 40, 113, 25}},  // 16 rows and the frame
        {"REN_File", {664, 80, 113, 25}},    {"LOAD_of_EDD", {664, 120, 113, 25}},
        {"DEL_on_EDD", {664, 160, 113, 25}}, {"TEST_KS", {664, 232, 113, 25}},
        {"Label5", {656, 296, 113, 81}},     {"ProgressBar1", {8, 384, 766, 17}},
        {"StatusBar", {0, 407, 782, 19}},    {"ToolBar1", {0, 0, 782, 33}},
    };
    // clang-format on
    for (const auto& p : places) {
      const QRect place = e.Find<QWidget>(p.name)->geometry();
      if (QByteArray(p.name) == "Label5") {  // widened and made taller when the font needs it
        QCOMPARE(place.topLeft(), p.place.topLeft());
        QVERIFY(place.width() >= p.place.width() && place.height() >= p.place.height());
      } else {
        QCOMPARE(place, p.place);
      }
    }
    QCOMPARE(e.Find<QPushButton>("ADD_to_EDD")->toolTip(), QString("Добавить файл в образ КД"));
    QCOMPARE(e.Action("FileNew1")->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(e.Action("FileAddItem")->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(e.Action("FileDelItem")->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(e.Action("FileCopyItem")->shortcut(), QKeySequence("Ctrl+C"));
    QCOMPARE(e.Action("EditCopyFiles")->shortcut(), QKeySequence("Ctrl+Shift+C"));
    QCOMPARE(e.Action("EditPasteFiles")->shortcut(), QKeySequence("Ctrl+V"));
    QCOMPARE(e.Action("FileExit1")->statusTip(), QString("Выход из программы"));
    QStringList popup;
    for (QAction* a : e.Find<QMenu>("PopupMenu1")->actions()) popup << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(popup, QStringList({"Добавить файл в образ КД", "Переименовать файл",
                                 "Копировать файл с образа КД на диск", "Просмотр", "Удалить файл из образа КД",
                                 "Копировать файлы", "Вставить файлы", "-",
                                 "Очистить образ КД", "Загрузить EDD файл в образ КД",
                                 "Сохранить образ КД в EDD файл", "-", "Проверить Контр.Суммы образа КД"}));
    QVERIFY(!e.form.windowIcon().isNull());
  }

  void New_asks_only_for_a_changed_image() {
    Editor e;
    e.Action("FileNew1")->trigger();
    QVERIFY(e.query.asked.isEmpty());
    QCOMPARE(e.Status(), QString("Образ Квазидиска очищен."));
    QCOMPARE(e.Status_colour(), Green);

    e.Load(Sample_image());
    // Set by hand in place of an edit; Load has just left the flag at 0.
    e.form.State().KD_changed = 1;
    // Puts the panel into a known idle state: a marker text, and the timer's handler called
    // directly to take off the green that Load left. If the refused New reported anything, the
    // text or the colour below would differ.
    e.Find<QLabel>("StatusPanel1")->setText("before");
    e.form.Controls().Timer1Timer();
    e.query.yes_no = {false};
    e.Action("FileNew1")->trigger();
    QCOMPARE(e.query.asked.last(), QString("Образ был изменен.|Продолжить?"));
    QCOMPARE(e.Status(), QString("before"));
    QCOMPARE(e.Status_colour(), QApplication::palette().color(QPalette::Button));
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 README"));

    // The flag is still 1 after the refusal, so this second action for clearing has to ask as
    // well, and the yes is used.
    e.query.yes_no = {true};
    e.Action("EDD_Clear")->trigger();
    QCOMPARE(e.Cell(0, 0), QString("нет файлов"));
    QCOMPARE(e.form.State().KD_changed, 0);
    QCOMPARE(e.form.windowTitle(), Caption);
    QVERIFY(e.query.Used_up());
  }

  void Open_outcomes() {
    const QString dir = Temp_folder();
    // An image is exactly 262144 bytes (256 * 1024); these two files miss it by one byte on either
    // side.
    Write_bytes(dir + "/short.edd", std::vector<uint8_t>(262143));
    Write_bytes(dir + "/long.edd", std::vector<uint8_t>(262145));
    Write_bytes(dir + "/empty.edd", {});
    // Opening a FIFO for reading blocks while nobody writes to it, and /dev/zero never reaches an
    // end. Both must be refused before any plain open or read, or the test would hang instead of
    // failing.
    QCOMPARE(mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    // clang-format off
    const struct { QString path; QString status; } refusals[] = {
        {"", "Файл НЕ Открыт! - отмена."},
        {dir + "/missing.edd", "Файл НЕ Открыт! - отмена."},
        {dir, "Файл НЕ Открыт! - отмена."},  // a folder is no file
        {dir + "/fifo", "Файл НЕ Открыт! - отмена."},
        {"/dev/zero", "Файл НЕ Открыт! - отмена."},
        {dir + "/short.edd", "Размер файла НЕ 256К!"},
        {dir + "/long.edd", "Размер файла НЕ 256К!"},
        {dir + "/empty.edd", "Размер файла НЕ 256К!"},
    };
    // clang-format on
    for (const auto& r : refusals) {
      // A fresh window with a loaded image for each row, so that a refusal has something to lose:
      // bytes, listing and title must all still be those of load.edd.
      Editor e;
      e.Load(Sample_image());
      const auto image = Image_of(e);
      e.query.open_files = {r.path};
      e.Action("FileOpen1")->trigger();
      QCOMPARE(e.Status(), r.status);
      QCOMPARE(e.Status_colour(), Red);
      QCOMPARE(Image_of(e), image);
      QCOMPARE(e.Cell(0, 0).left(8), QString("0 README"));
      QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
      QVERIFY(e.query.Used_up());
    }
  }

  void Open_loads_the_image() {
    Editor e;
    const auto image = Sample_image();
    e.Load(image);
    QCOMPARE(Image_of(e), image);
    QCOMPARE(e.Status(), QString("Файл load.edd Считан в Образ КД!"));
    QCOMPARE(e.Status_colour(), Green);
    QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
    QCOMPARE(e.Cell(0, 0), QString("0 README  TXT  33K"));
    QCOMPARE(e.Cell(0, 1), QString("0 GAME    COM   5K"));
    // The empty image shows 234 free and 0 used; the two files take 33 + 5 = 38, which leaves 196.
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("196"));
    QCOMPARE(e.Find<QLineEdit>("Edit2")->text(), QString("38"));
    // The bar starts with a maximum of 100, and QProgressBar does not take a value above its
    // maximum, so loading must also have raised the range.
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->value(), 262144);
    QCOMPARE(e.form.State().KD_changed, 0);
    // Opening does not store the chosen name for the next dialog, unlike saving, which
    // Save_outcomes checks.
    QVERIFY(e.form.OpenDialog_file_name().isEmpty());
    QCOMPARE(e.query.offered.last(), QString("open|"));
  }

  // The changes go only for an image that this window really loads: a cancelled dialog, a
  // file of no image's size or a No keeps them, and only the No was asked.
  void Open_asks_only_before_it_loads_an_image() {
    Editor e;
    e.Load(Sample_image());
    e.form.State().KD_changed = 1;
    const auto image = Image_of(e);
    const QString short_file = Temp_folder() + "/short.edd";
    Write_bytes(short_file, std::vector<uint8_t>(1000));
    e.query.open_files = {"", short_file};
    for (int i = 0; i < 2; ++i) e.Action("FileOpen1")->trigger();
    QVERIFY(e.query.asked.isEmpty());
    QCOMPARE(e.Status(), QString("Размер файла НЕ 256К!"));
    e.query.yes_no = {false};
    e.Load(std::vector<uint8_t>(kd::Image_size, 0xE5));
    QCOMPARE(e.query.asked, QStringList{"Образ был изменен.|Продолжить?"});
    QCOMPARE(e.Status(), QString("Файл НЕ Открыт! - отмена."));
    QCOMPARE(Image_of(e), image);
    QCOMPARE(e.form.State().KD_changed, 1);
    QVERIFY(e.query.Used_up());
  }

  void Open_failing_part_way_keeps_the_image() {
    Editor e;
    e.Load(Sample_image());
    const auto image = Image_of(e);
    const QString path = Temp_folder() + "/other.edd";
    // The size is right, so the size check passes and the failure comes from the read itself. The
    // 0x11 filling would show up in the comparison if any part of it reached the image.
    Write_bytes(path, std::vector<uint8_t>(262144, 0x11));
    e.query.open_files = {path};
    // Injected only after Load and Write_bytes have done their work, so the fault meets this open.
    kd::Inject_host_fault(kd::Host_op::Read, EIO);
    e.Action("FileOpen1")->trigger();
    QCOMPARE(Image_of(e), image);
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 README"));
    QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
    QCOMPARE(e.query.errors.size(), 1);
    QVERIFY(e.query.errors[0].contains(path));
    QVERIFY(e.query.errors[0].contains("Input/output error"));
    // The failure is told in an error box, so the status line keeps the progress text. The
    // commands, locked while a file is read, must be enabled again on this path too.
    QCOMPARE(e.Status(), QString("Чтение файла..."));
    QVERIFY(e.Action("FileNew1")->isEnabled());
    QVERIFY(e.Find<QPushButton>("ADD_to_EDD")->isEnabled());
  }

  void Save_outcomes() {
    Editor e;
    e.Load(Sample_image());
    e.form.State().KD_changed = 1;
    e.query.save_files = {""};
    e.Action("FileSave1")->trigger();
    QCOMPARE(e.Status(), QString("Файл НЕ Записан! - Отмена записи."));
    QCOMPARE(e.Status_colour(), Red);
    // A cancelled save must leave the image marked as changed, or the next New would drop it
    // without asking.
    QCOMPARE(e.form.State().KD_changed, 1);

    const QString path = Temp_folder() + "/saved";
    Write_bytes(path, {1, 2, 3});  // another file: replaced after a question
    e.query.save_files = {path};
    e.query.yes_no = {true};
    e.Action("EDD_save")->trigger();
    QCOMPARE(e.query.asked_no_default, QStringList{"Замена файла|Файл saved уже есть. Заменить?"});
    QCOMPARE(Read_bytes(path), Image_of(e));
    QCOMPARE(e.Status(), QString("Файл saved Записан."));
    QCOMPARE(e.form.windowTitle(), Caption + " :saved");
    QCOMPARE(e.form.State().KD_changed, 0);
    // The bar stops at 1023 * 256 = 261888, one step of 256 below the full size, whereas opening
    // ends at 262144.
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->value(), 261888);
    QCOMPARE(e.form.SaveDialog_file_name(), path);
    e.query.save_files = {path};
    e.Action("FileSave1")->trigger();
    QCOMPARE(e.query.offered.last(), "save|" + path);  // the next Save offers the same name
    QVERIFY(e.query.Used_up());                        // and asks nothing: it is the image's own file now
  }

  void Save_failing_leaves_the_old_file() {
    // One round for each step of writing a file. Whichever step fails, the old three bytes must
    // survive, which rules out writing straight into the existing file.
    for (kd::Host_op op : {kd::Host_op::Create, kd::Host_op::Write, kd::Host_op::Close, kd::Host_op::Replace}) {
      Editor e;
      e.Load(Sample_image());
      e.form.State().KD_changed = 1;
      const QString path = Temp_folder() + "/old.edd";
      Write_bytes(path, {1, 2, 3});
      e.query.save_files = {path};
      e.query.yes_no = {true};
      kd::Inject_host_fault(op, ENOSPC);
      e.Action("FileSave1")->trigger();
      QCOMPARE(Read_bytes(path), std::vector<uint8_t>({1, 2, 3}));
      // Hidden files are counted too, so a temporary file left behind by the failed save would
      // make this 2.
      QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
      QCOMPARE(e.query.errors.size(), 1);
      QVERIFY(e.query.errors[0].contains(path));
      QVERIFY(e.query.errors[0].contains("No space left on device"));
      QCOMPARE(e.Status(), QString("Запись файла..."));
      // Nothing reached the disk under the new name, so the flag stays set and the title keeps the
      // name of the file last loaded.
      QCOMPARE(e.form.State().KD_changed, 1);
      QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
      QVERIFY(e.Action("FileSave1")->isEnabled());
    }
  }

  void Open_then_save_copies_byte_for_byte() {
    Editor e;
    auto image = Sample_image();
    image[kd::Checksum_table + 5] ^= 0xFF;  // a wrong checksum travels unchanged
    image[0x3B000] = 0x42;                  // so does the gap
    e.Load(image);
    const QString path = Temp_folder() + "/copy.edd";
    e.query.save_files = {path};
    e.Action("FileSave1")->trigger();
    QCOMPARE(Read_bytes(path), image);
  }

  void Long_loops_lock_every_entry_point() {
    Editor e;
    const QString path = Temp_folder() + "/a.edd";
    Write_bytes(path, Sample_image());
    // All three start as true, so the test also fails if the timer never fires during the command.
    bool new_enabled = true, add_enabled = true, popup_enabled = true;
    // A zero timer fires as soon as events are processed. trigger() does not return until the file
    // is read, so the lambda sees the locked state only if the reading loop itself processes
    // events.
    QTimer::singleShot(0, &e.form, [&] {
      new_enabled = e.Action("FileNew1")->isEnabled();
      add_enabled = e.Find<QPushButton>("ADD_to_EDD")->isEnabled();
      popup_enabled = e.Action("File_del")->isEnabled();
      e.form.close();  // deferred until the command ends
    });
    e.form.show();
    e.query.open_files = {path};
    e.Action("FileOpen1")->trigger();
    QVERIFY(!new_enabled && !add_enabled && !popup_enabled);
    QVERIFY(e.form.isVisible());
    QVERIFY(e.Action("FileNew1")->isEnabled());
    // The postponed close arrives through the event loop after trigger() has returned, hence the
    // waiting check here and the plain isVisible() check above.
    QTRY_VERIFY(!e.form.isVisible());
  }

  void Exit_and_closing() {
    {
      Editor e;
      e.form.show();
      // Exit asks even though KD_changed is 0 here, while closing the window in the same state, in
      // the last block, asks nothing.
      e.query.yes_no = {false};
      e.Action("FileExit1")->trigger();
      QCOMPARE(e.query.asked.last(), QString("Выйти из программы?|Образ КД изменен."));
      QVERIFY(e.form.isVisible());
      e.query.yes_no = {true};
      // With the flag set, the close that follows Exit could ask again about the changed image.
      // Only one answer is queued, so a second question would find none.
      e.form.State().KD_changed = 1;
      e.Action("FileExit1")->trigger();  // its own question only
      QVERIFY(!e.form.isVisible());
      QVERIFY(e.query.Used_up());
    }
    {
      Editor e;
      e.form.show();
      e.form.State().KD_changed = 1;
      e.query.yes_no = {false};
      e.form.close();
      QVERIFY(e.form.isVisible());
      QCOMPARE(e.query.asked.last(), QString("Образ был изменен.|Продолжить?"));
      e.query.yes_no = {true};
      e.form.close();
      QVERIFY(!e.form.isVisible());
    }
    {
      Editor e;
      e.form.show();
      e.form.close();  // unchanged: closes at once
      QVERIFY(!e.form.isVisible());
      QVERIFY(e.query.asked.isEmpty());
    }
  }

  void Status_colour_lasts_one_second_after_the_latest_report() {
    Editor e;
    e.form.Controls().Start_Timer(0);
    QCOMPARE(e.Status_colour(), Green);
    // Flag 0 reports in green; a positive or a negative value gives red.
    for (int flag : {3, -1, 1}) {
      e.form.Controls().Start_Timer(flag);
      QCOMPARE(e.Status_colour(), Red);
    }
    // At the next check 1200 ms have passed since the red reports but only 600 since the last
    // green one, so a timer that was not restarted would already have taken the colour off. The
    // final wait brings the last report to 1200 ms.
    QTest::qWait(600);
    e.form.Controls().Start_Timer(0);
    QTest::qWait(600);
    QCOMPARE(e.Status_colour(), Green);  // the second report restarted the second
    QTest::qWait(600);
    QCOMPARE(e.Status_colour(), QApplication::palette().color(QPalette::Button));
  }

  void Shortcuts_act_with_the_focus_anywhere() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    e.form.State().KD_changed = 1;
    // clang-format off
    const struct { const char* focus; QKeySequence key; QString asked; } cases[] = {
        {"Edit1", QKeySequence("Ctrl+N"), "yes/no"},
        {"Tab_fn", QKeySequence("Ctrl+O"), "open dialog"},
        {"Edit2", QKeySequence("Ctrl+S"), "save"},
    };
    // clang-format on
    for (const auto& c : cases) {
      QWidget* w = e.Find<QWidget>(c.focus);
      w->setFocus();
      QTRY_VERIFY(w->hasFocus());
      e.query.unexpected.clear();
      QTest::keySequence(w, c.key);
      QCOMPARE(e.query.unexpected.size(), 1);
      QVERIFY(e.query.unexpected[0].startsWith(c.asked));
    }
  }

  void Hints_reach_panel_0() {
    Editor e;
    QWidget* button = e.Find<QWidget>("TEST_KS");
    QEvent enter(QEvent::Enter);
    // The events are sent straight to the button, so the test does not depend on where the mouse
    // pointer is.
    QApplication::sendEvent(button, &enter);
    QCOMPARE(e.Hint_panel(), QString("Проверить контрольные суммы образа КД"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(e.Hint_panel().isEmpty());
    QVERIFY(e.Action("FileOpen1")->showStatusText(e.form.menuBar()));  // as a hovered menu item does
    QCOMPARE(e.Hint_panel(), QString("Загрузить файл EDD в образ КД"));
    QCOMPARE(e.Action("FileOpen1")->toolTip(), QString("Open"));
  }

  void About_box() {
    Editor e;
    QString shown;
    // The callback takes the place of a user at the modal dialog: it notes the title while the box
    // is up and returns 1, the value of QDialog::Accepted.
    e.query.modals = {[&](QDialog& d) {
      shown = d.windowTitle();
      return 1;
    }};
    e.Action("HelpAbout1")->trigger();
    QCOMPARE(shown, QString("About"));
    QVERIFY(!e.form.About_box().findChild<QLabel*>("ProgramIcon")->pixmap().isNull());
    QCOMPARE(e.form.About_box().size(), QSize(298, 216));
    QVERIFY(e.query.Used_up());
  }

  void Checksum_command() {
    Editor e;
    e.Find<QPushButton>("TEST_KS")->click();
    QCOMPARE(e.Status(), QString("Ошибок КС нет."));
    QCOMPARE(e.Status_colour(), Green);

    auto image = Sample_image();
    for (int s : {0, 100, 1887}) image[kd::Checksum_table + 2 * s] ^= 1;
    e.Load(image);
    e.Action("CalcKSItem")->trigger();
    QCOMPARE(e.Status(), QString("Исправлено ошибок КС: 3 (каталог, README.TXT)"));
    QCOMPARE(e.Status_colour(), Red);
    QCOMPARE(e.form.State().KD_changed, 0);
    e.Action("EDD_KS")->trigger();
    QCOMPARE(e.Status(), QString("Ошибок КС нет."));
  }
};

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(Main_window_test)
#include "main_window_test.moc"
