// SPDX-License-Identifier: GPL-3.0-or-later
// The image doctor in the window: deleted files brought back, the check of the image with its
// repairs of checksums and directory, the notice of a damaged image and the salvage hint on
// Open, and "Проверить КС" naming the files it mended.
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"
#include "ui/ui_helpers.h"

namespace {

using kd::test::Key;
using kd::test::Pattern;

using Image = std::vector<uint8_t>;
Image Bytes_of(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }
Image Image_of(Editor& e) { return Bytes_of(e.form.State()); }

// A menu of the menu bar opened, and its item clicked, as a person does.
void Click_menu_item(TSDIAppForm& window, const char* menu_name, const char* action_name) {
  auto* menu = window.findChild<QMenu*>(menu_name);
  const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
  menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
  QVERIFY(menu->isVisible());
  const QRect item = menu->actionGeometry(window.findChild<QAction*>(action_name));
  QTest::mouseClick(menu, Qt::LeftButton, {}, item.center());
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

void Click_row(QTableWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(list->model()->index(row, 0)).center());
}

QStringList Column(QTableWidget* list, int column) {
  QStringList texts;
  for (int row = 0; row < list->rowCount(); ++row) texts << list->item(row, column)->text();
  return texts;
}

QStringList Lines(QDialog& d) {
  QStringList lines;
  auto* report = d.findChild<QListWidget*>("Check_report");
  for (int i = 0; i < report->count(); ++i) lines << report->item(i)->text();
  return lines;
}

// The records a listed file holds, as copy-out hands them over.
std::vector<uint8_t> Records_of(kd::KD_state& kd, const kd::Slot& key) {
  return kd::test::Copy_out_bytes(kd, kd::Listed_slot(kd, key)).value_or(std::vector<uint8_t>{});
}

// README.TXT (3 K), GAME.COM (5 K) and NOTES.TXT, in directory entries 0, 1 and 2.
std::unique_ptr<kd::KD_state> Three_files() {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", Pattern(3000, 1));
  kd::test::Add_bytes(*kd, "GAME", "COM", Pattern(5000, 2));
  kd::test::Add_bytes(*kd, "NOTES", "TXT", Pattern(700, 3));
  return kd;
}

// A.TXT in blocks 2 and 3, B.TXT in 4 and 3 (so that block 3 is claimed twice), their
// checksums right but for the one of a sector of B.TXT's block 4, whose byte changed since.
std::unique_ptr<kd::KD_state> Cross_linked(bool checksum_wrong) {
  auto kd = kd::test::Blank_state();
  kd::test::Put_entry(*kd, 0, 0, "A", "TXT", 0, 16, {2, 3});
  kd::test::Put_entry(*kd, 1, 0, "B", "TXT", 0, 16, {4, 3});
  for (int block : {2, 3, 4})
    for (int r = 0; r < 8; ++r) kd::test::Fill_record(*kd, block, r, static_cast<uint8_t>(block * 8 + r));
  kd::KS_kd(*kd);
  if (checksum_wrong) kd->KD_image[kd::test::Record_offset(4, 1) + 5] ^= 0xFF;  // sector 33
  kd::Read_dir_kd(*kd);
  return kd;
}

QString Notice_of(Editor& e) { return e.Find<QLabel>("StatusPanel0")->toolTip(); }

// The hint panel shows the notice, whole or cut where the panel ends.
bool Shows_notice(Editor& e, const QString& notice) {
  const QString shown = e.Hint_panel();
  if (shown == notice) return true;
  return shown.endsWith(QChar(0x2026)) && shown.size() > 20 && notice.startsWith(shown.chopped(1));
}

}  // namespace

class Image_doctor_test : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with the names in code page 1251; CTest gives the settings a folder.
  void init() { QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/kvasar/kvasar.conf"); }

  void The_commands_in_their_menus() {
    Editor e;
    QCOMPARE(e.Action("FileRecoverItem")->text(), QString("Восстановить удалённые…"));
    QVERIFY(e.Find<QMenu>("File2")->actions().contains(e.Action("FileRecoverItem")));
    QCOMPARE(e.Action("CheckImageItem")->text(), QString("Проверка образа…"));
    QCOMPARE(e.Action("CheckImageItem")->shortcut(), QKeySequence(Qt::Key_F8));
    QVERIFY(e.Find<QMenu>("Utils1")->actions().contains(e.Action("CheckImageItem")));
  }

  // One file deleted by the core, one with Удалить in the window: both listed, both chosen,
  // user 3 chosen; they come back byte for byte, and one undo takes them away again.
  void Deleted_files_come_back_under_the_user_chosen() {
    auto kd = Three_files();
    const auto readme = Records_of(*kd, Key(0, "README", "TXT"));
    const auto game = Records_of(*kd, Key(0, "GAME", "COM"));
    kd::Delete_file(*kd, kd::Listed_slot(*kd, Key(0, "GAME", "COM")));
    Editor e;
    e.Load(Bytes_of(*kd));
    e.form.show();
    e.Select(0, 0);  // README.TXT
    e.query.yes_no = {true};
    Click(e.Find<QPushButton>("DEL_on_EDD"));
    QCOMPARE(e.Cell(0, 0), QString("0 NOTES   TXT   1K"));
    const Image before = Image_of(e);

    e.query.modals = {[](QDialog& d) {
      auto* list = d.findChild<QTableWidget*>("Deleted_list");
      auto* ok = d.findChild<QPushButton*>("Recover_OK");
      [&] {
        QCOMPARE(d.windowTitle(), QString("Восстановление удалённых файлов"));
        QCOMPARE(Column(list, 0), (QStringList{"0 README  TXT   3K", "0 GAME    COM   5K"}));
        QCOMPARE(Column(list, 1), (QStringList{"цел", "цел"}));
        QVERIFY(!ok->isEnabled());
        Click_row(list, 0);
        Click_row(list, 1, Qt::ControlModifier);
        auto* user = d.findChild<QSpinBox*>("User_box");
        for (int i = 0; i < 3; ++i) QTest::keyClick(user, Qt::Key_Up);
        QCOMPARE(Column(list, 0), (QStringList{"3 README  TXT   3K", "3 GAME    COM   5K"}));
      }();
      Click(ok);
      return d.result();
    }};
    Click_menu_item(e.form, "File2", "FileRecoverItem");
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.Status(), QString("Восстановлено файлов: 2."));
    QCOMPARE(e.Status_colour(), Green);
    QCOMPARE(e.Cell(0, 0), QString("3 README  TXT   3K"));
    QCOMPARE(e.Cell(0, 1), QString("3 GAME    COM   5K"));
    QVERIFY(Records_of(e.form.State(), Key(3, "README", "TXT")) == readme);
    QVERIFY(Records_of(e.form.State(), Key(3, "GAME", "COM")) == game);
    QVERIFY(kd::Wrong_sectors(e.form.State()).empty());
    QCOMPARE(e.form.findChild<Dir_grid*>("Tab_fn")->Selected_slots(), (QList<int>{0, 1}));

    Click_menu_item(e.form, "EditMenu", "EditUndo");
    QCOMPARE(e.Status(), QString("Отменено: восстановление 2 файлов"));
    QVERIFY(Image_of(e) == before);
    QCOMPARE(e.Cell(0, 0), QString("0 NOTES   TXT   1K"));
  }

  void A_refused_recovery_changes_nothing_and_says_why_data() {
    QTest::addColumn<Image>("image");
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("states");
    {
      auto kd = Three_files();
      kd::test::Add_bytes(*kd, "README", "TXT", Pattern(100, 9), 5);
      kd::Delete_file(*kd, kd::Listed_slot(*kd, Key(0, "README", "TXT")));
      QTest::newRow("the name taken in the user area") << Bytes_of(*kd) << 5
                                                       << "Не восстановлено: имя 5:README.TXT уже занято."
                                                       << "цел";
    }
    {
      auto kd = kd::test::Blank_state();  // deleted twice, each time from other blocks
      kd::test::Put_entry(*kd, 0, kd::Free_mark, "README", "TXT", 0, 8, {2});
      kd::test::Put_entry(*kd, 1, kd::Free_mark, "README", "TXT", 0, 8, {3});
      kd::Read_dir_kd(*kd);
      QTest::newRow("one name chosen twice") << Bytes_of(*kd) << 0 << "Не восстановлено: имя 0:README.TXT уже занято."
                                             << "цел,цел";
    }
    {
      auto kd = kd::test::Blank_state();
      kd::test::Put_entry(*kd, 0, kd::Free_mark, "A", "TXT", 0, 16, {2, 3});
      kd::test::Put_entry(*kd, 1, 0, "B", "TXT", 0, 8, {2});  // written into A.TXT's first block since
      kd::Read_dir_kd(*kd);
      QTest::newRow("partly overwritten") << Bytes_of(*kd) << 0 << "Не восстановлено: 0:A.TXT частично перезаписан."
                                          << "частично перезаписан";
    }
  }
  void A_refused_recovery_changes_nothing_and_says_why() {
    QFETCH(Image, image);
    QFETCH(int, user);
    QFETCH(QString, status);
    QFETCH(QString, states);
    Editor e;
    e.Load(image);
    e.form.show();
    const Image before = Image_of(e);
    e.query.modals = {[&](QDialog& d) {
      auto* list = d.findChild<QTableWidget*>("Deleted_list");
      [&] { QCOMPARE(Column(list, 1).join(","), states); }();
      QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);  // every one
      for (int i = 0; i < user; ++i) QTest::keyClick(d.findChild<QSpinBox*>("User_box"), Qt::Key_Up);
      Click(d.findChild<QPushButton*>("Recover_OK"));
      return d.result();
    }};
    Click_menu_item(e.form, "File2", "FileRecoverItem");
    QVERIFY2(e.query.Used_up(), qPrintable(e.Status()));
    QCOMPARE(e.Status(), status);
    QCOMPARE(e.Status_colour(), Red);
    QVERIFY(Image_of(e) == before);
    QCOMPARE(e.form.State().KD_changed, 0);
    QVERIFY(!e.Action("EditUndo")->isEnabled());
  }

  void Nothing_to_recover() {
    Editor e;
    e.Load(Bytes_of(*Three_files()));
    e.Action("FileRecoverItem")->trigger();
    QCOMPARE(e.Status(), QString("Удалённых файлов нет."));
    QVERIFY(e.query.Used_up());  // no dialog
  }

  // F8: the report names the wrong sector's file and the entries of the shared block; each
  // repair is made from the dialog, the report follows, and each takes one undo.
  void The_check_reports_and_repairs_step_by_step() {
    Editor e;
    e.Load(Bytes_of(*Cross_linked(true)));
    const Image original = Image_of(e);
    Image after_checksums, after_directory;
    e.query.modals = {
        [&](QDialog& d) {
          auto* checksums = d.findChild<QPushButton*>("Fix_checksums");
          auto* directory = d.findChild<QPushButton*>("Fix_directory");
          [&] {
            QCOMPARE(d.windowTitle(), QString("Проверка образа"));
            QCOMPARE(Lines(d), (QStringList{"КС: неверных секторов 1 (33): B.TXT",
                                            "Каталог, записи 0 и 1: блок 3 занят файлами 0:A.TXT и 0:B.TXT"}));
            QVERIFY(checksums->isEnabled() && directory->isEnabled());
            Click(checksums);
            QCOMPARE(e.Status(), QString("Исправлено ошибок КС: 1 (B.TXT)"));
            QCOMPARE(Lines(d).first(), QString("КС: в порядке"));
            QVERIFY(!checksums->isEnabled());
            after_checksums = Image_of(e);
            Click(directory);  // the repair list, below
            QCOMPARE(e.Status(), QString("Исправлено ошибок каталога: 1."));
            QCOMPARE(Lines(d), (QStringList{"КС: в порядке", "Каталог: в порядке"}));
            QVERIFY(!directory->isEnabled());
            after_directory = Image_of(e);
          }();
          Click(d.findChild<QPushButton*>("Check_close"));
          return d.result();
        },
        [&](QDialog& d) {
          auto* list = d.findChild<QTableWidget*>("Repair_list");
          auto* ok = d.findChild<QPushButton*>("Repair_OK");
          [&] {
            QCOMPARE(Column(list, 0), QStringList{"записи 0 и 1: блок 3 занят файлами 0:A.TXT и 0:B.TXT"});
            QCOMPARE(Column(list, 2), QStringList{"без изменений: файл не выбран"});
            QVERIFY(!ok->isEnabled());
            auto* keeper = d.findChild<QComboBox*>("Keeper");
            QCOMPARE(keeper->currentText(), QString("не выбран"));
            QTest::keyClick(keeper, Qt::Key_Down);  // A.TXT keeps it
            QCOMPARE(keeper->currentText(), QString("0:A.TXT"));
            QCOMPARE(Column(list, 2), QStringList{"блок 3 убирается из 0:B.TXT (теряется записей: 8)"});
            QVERIFY(ok->isEnabled());
          }();
          Click(ok);
          return d.result();
        }};
    e.form.show();
    e.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    QTest::keyClick(&e.form, Qt::Key_F8);
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.Cell(0, 1), QString("0 B       TXT   1K"));  // its records after the block it lost
    QVERIFY(after_checksums != original && after_directory != after_checksums);
    QVERIFY(kd::Check_directory(e.form.State()).empty() && kd::Wrong_sectors(e.form.State()).empty());

    Click_menu_item(e.form, "EditMenu", "EditUndo");
    QCOMPARE(e.Status(), QString("Отменено: исправление каталога"));
    QVERIFY(Image_of(e) == after_checksums);
    Click_menu_item(e.form, "EditMenu", "EditUndo");
    QCOMPARE(e.Status(), QString("Отменено: исправление КС"));
    QVERIFY(Image_of(e) == original);
  }

  void A_cancelled_directory_repair_changes_nothing() {
    Editor e;
    e.Load(Bytes_of(*Cross_linked(false)));
    const Image original = Image_of(e);
    e.query.modals = {[](QDialog& d) {
                        Click(d.findChild<QPushButton*>("Fix_directory"));
                        Click(d.findChild<QPushButton*>("Check_close"));
                        return d.result();
                      },
                      [](QDialog& d) {
                        Click(d.findChild<QPushButton*>("Repair_NO"));
                        return d.result();
                      }};
    e.Action("CheckImageItem")->trigger();
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.Status(), QString("Отмена исправления каталога."));
    QVERIFY(Image_of(e) == original);
    QVERIFY(!e.Action("EditUndo")->isEnabled());
  }

  void Open_notices_damage_until_the_next_command_data() {
    QTest::addColumn<Image>("image");
    QTest::addColumn<QString>("notice");
    auto sample = Three_files();
    kd::KS_kd(*sample);
    auto wrong = Bytes_of(*sample);
    for (int s : {1, 8 * 3 + 2}) wrong[kd::Checksum_table + 2 * s] ^= 1;  // the directory's, README.TXT's
    QTest::newRow("checksums") << wrong
                               << "Образ повреждён: неверных КС 2 (каталог, README.TXT). Инструмент → Проверка образа";
    QTest::newRow("the directory") << Bytes_of(*Cross_linked(false))
                                   << "Образ повреждён: ошибок каталога 1. Инструмент → Проверка образа";
    QTest::newRow("both") << Bytes_of(*Cross_linked(true))
                          << "Образ повреждён: неверных КС 1 (B.TXT), ошибок каталога 1. Инструмент → Проверка образа";
    QTest::newRow("a sound image") << Bytes_of(*sample) << "";
  }
  void Open_notices_damage_until_the_next_command() {
    QFETCH(Image, image);
    QFETCH(QString, notice);
    Editor e;
    e.Load(image);
    QCOMPARE(e.Status(), QString("Файл load.edd Считан в Образ КД!"));  // Open's own text stays
    QCOMPARE(Notice_of(e), notice);
    QVERIFY2(Shows_notice(e, notice), qPrintable(e.Hint_panel()));
    QVERIFY(e.Find<QLabel>("StatusPanel1")->geometry().left() > e.Find<QLabel>("StatusPanel0")->geometry().right());
    // A hint shows in its place while the mouse is on a control.
    QWidget* button = e.Find<QWidget>("TEST_KS");
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(button, &enter);
    QCOMPARE(e.Hint_panel(), QString("Проверить контрольные суммы образа КД"));
    QApplication::sendEvent(button, &leave);
    QVERIFY(Shows_notice(e, notice));
    e.query.open_files = {""};
    Click(e.Find<QPushButton>("ADD_to_EDD"));  // the next command, cancelled
    QCOMPARE(Notice_of(e), QString());
    QCOMPARE(e.Hint_panel(), QString());
    QCOMPARE(e.Find<QLabel>("StatusPanel0")->width(), 200);
  }

  void Choosing_a_damaged_disk_notices_it() {
    auto damaged = Bytes_of(*Cross_linked(false));
    Image file = Bytes_of(*Three_files());
    file.insert(file.end(), damaged.begin(), damaged.end());
    Editor e;
    e.Load(file);
    QCOMPARE(Notice_of(e), QString());
    QTest::keyClick(e.Find<QComboBox>("Disk_box"), Qt::Key_Down);
    QCOMPARE(Notice_of(e), QString("Образ повреждён: ошибок каталога 1. Инструмент → Проверка образа"));
  }

  // The hint is a command that works: run, it makes a file that opens.
  void A_file_of_another_size_hints_at_its_salvage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("hint");
    QTest::newRow("short of a quasi-disk") << "game.bin" << kd::Image_size - 1000
                                           << "Сделать образ: kdtool salvage game.bin game.bin.edd";
    QTest::newRow("near a floppy") << "disk.img" << 819200 - 500 << "Сделать образ: kdtool salvage disk.img disk.img.fdd";
    QTest::newRow("empty") << "-empty" << 0 << "Сделать образ: kdtool salvage ./-empty ./-empty.edd";
    QTest::newRow("a name of two words") << "my game.edd" << kd::Image_size + 128
                                         << "Сделать образ: kdtool salvage 'my game.edd' 'my game.edd.edd'";
  }
  void A_file_of_another_size_hints_at_its_salvage() {
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QString, hint);
    const QString folder = Temp_folder();
    auto kd = Three_files();
    Image bytes = Bytes_of(*kd);
    bytes.resize(size_t(size), kd::Free_mark);
    Write_bytes(folder + "/" + name, bytes);
    Editor e;
    e.query.open_files = {folder + "/" + name};
    e.Action("FileOpen1")->trigger();
    QCOMPARE(e.Status(), QString("Размер файла НЕ 256К!"));
    QCOMPARE(Notice_of(e), hint);
    QVERIFY(Shows_notice(e, hint));
    const QString out = folder + "/" + name + (hint.contains(".fdd") ? ".fdd" : ".edd");
    QCOMPARE(kd::test::Run_kdtool({"salvage", Local(folder + "/" + name), Local(out)}).status, 0);
    e.query.open_files = {out};
    e.Action("FileOpen1")->trigger();
    QCOMPARE(e.Status().left(5), QString("Файл "));
    QVERIFY(e.Status().contains("Считан") || e.Status().contains("дискета"));
  }

  void Verify_checksums_names_the_files_it_mended_data() {
    QTest::addColumn<QList<int>>("sectors");
    QTest::addColumn<QString>("status");
    QTest::newRow("two files") << QList<int>{8 * 2, 8 * 3 + 1, 8 * 6 + 4}
                               << "Исправлено ошибок КС: 3 (README.TXT, GAME.COM)";
    QTest::newRow("the directory and a file") << QList<int>{0, 8 * 7} << "Исправлено ошибок КС: 2 (каталог, GAME.COM)";
    QTest::newRow("a free block") << QList<int>{8 * 200} << "Исправлено ошибок КС: 1";
  }
  void Verify_checksums_names_the_files_it_mended() {
    QFETCH(QList<int>, sectors);
    QFETCH(QString, status);
    auto kd = Three_files();
    kd::KS_kd(*kd);
    Image image = Bytes_of(*kd);
    for (int s : sectors) image[kd::Checksum_table + 2 * s] ^= 1;
    Editor e;
    e.Load(image);
    Click(e.Find<QPushButton>("TEST_KS"));
    QCOMPARE(e.Status(), status);
    QCOMPARE(e.Status_colour(), Red);
    QVERIFY(kd::Wrong_sectors(e.form.State()).empty());
  }
};

QTEST_MAIN(Image_doctor_test)
#include "image_doctor_test.moc"
