// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands on several selected files, through the real handlers and the grid.
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"

namespace {

using kd::test::Pattern;

// n files F0.BIN .. of user 0 (file i of i*100+50 bytes), plus what `more` adds.
std::vector<uint8_t> Files(int n, const std::function<void(kd::KD_state&)>& more = {}) {
  auto kd = kd::test::Blank_state();
  for (int i = 0; i < n; ++i)
    kd::test::Add_bytes(*kd, "F" + std::to_string(i), "BIN", Pattern(i * 100 + 50, i));
  if (more) more(*kd);
  // Runs after `more`, which may have put entries into the directory by hand; the checksums come
  // last, over the final bytes.
  kd::Read_dir_kd(*kd);
  kd::KS_kd(*kd);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

Dir_grid* Grid(Editor& e) { return e.form.findChild<Dir_grid*>("Tab_fn"); }

// Selects the cells as Ctrl+clicks would, the first by a plain click.
void Select(Editor& e, const QList<int>& cells) {
  // The list must not be empty, as its first cell is read without a check.
  Grid(e)->Select_only(cells[0]);
  // Slots run down the columns, 16 to a column: slot 30 is row 14 of column 1. The Select flag
  // adds a cell and keeps those already selected.
  for (int slot : cells.mid(1))
    Grid(e)->selectionModel()->select(Grid(e)->model()->index(slot % 16, slot / 16),
                                      QItemSelectionModel::Select);
}

QList<int> Selected(Editor& e) { return Grid(e)->Selected_slots(); }

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. Each test makes its own Editor, so no selection or answer passes to the
// next. Answers are queued in e.query before the command is triggered, because its handler asks
// for them at once; Used_up() then shows that none was left over.
class Several_files_test : public QObject {
  Q_OBJECT

 private slots:
  void Copy_out_asks_once_for_a_folder_and_each_replace_data() {
    QTest::addColumn<QList<int>>("answers");  // one Replace_answer per question asked
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<QString>("status");
    using R = Replace_answer;
    // F1.BIN and F3.BIN are in the folder beforehand and F2.BIN is not, so F2.BIN is written
    // without a question in each row. The count is therefore the replaced files plus one: Yes, No
    // replaces F1.BIN and gives 2.
    QTest::newRow("Да, Нет") << QList<int>{int(R::Yes), int(R::No)} << QStringList{"F1.BIN"}
                             << "Записано файлов: 2.";
    QTest::newRow("Нет, Да") << QList<int>{int(R::No), int(R::Yes)} << QStringList{"F3.BIN"}
                             << "Записано файлов: 2.";
    QTest::newRow("Да для всех") << QList<int>{int(R::Yes_to_all)}
                                 << QStringList{"F1.BIN", "F3.BIN"} << "Записано файлов: 3.";
    QTest::newRow("Нет для всех") << QList<int>{int(R::No_to_all)} << QStringList{}
                                  << "Записано файлов: 1.";
  }
  void Copy_out_asks_once_for_a_folder_and_each_replace() {
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, replaced);
    QFETCH(QString, status);
    const QString folder = Temp_folder();
    // One byte is a size no copied file can have, since copies are whole records; it marks a file
    // that was left alone.
    for (const char* name : {"F1.BIN", "F3.BIN"}) Write_bytes(folder + "/" + name, {7});
    Editor e;
    e.Load(Files(4));
    // Picked out of order on purpose: the first question below is still about F1.BIN, so the
    // command follows the listing and not the clicks.
    Select(e, {3, 1, 2});
    e.query.folders = {folder};
    for (int a : answers) e.query.replace_answers.push_back(Replace_answer(a));
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.query.offered.last(), QString("folder|Копировать файлы в папку"));
    QCOMPARE(e.query.asked_replace.first(), QString("Замена файла|Файл F1.BIN уже есть. Заменить?"));
    QVERIFY(e.query.Used_up());
    for (const char* name : {"F1.BIN", "F2.BIN", "F3.BIN"}) {
      const auto bytes = Read_bytes(folder + "/" + name);
      const bool old = QString(name) != "F2.BIN" && !replaced.contains(name);
      // A copied file has its size rounded up to records of 128 bytes. F3.BIN has 350 bytes: (350
      // + 127) / 128 = 3 records, so 384 bytes.
      QCOMPARE(bytes.size(), old ? size_t(1) : size_t(((name[1] - '0') * 100 + 50 + 127) / 128 * 128));
    }
    QCOMPARE(e.Status(), status);
    QCOMPARE(e.Status_colour(), Green);
    QCOMPARE(Selected(e), QList<int>{1});  // the first file it acted on
  }

  void Copy_out_refuses_one_name_twice_and_a_cancel_writes_nothing() {
    const QString folder = Temp_folder();
    Editor e;
    e.Load(Files(2, [](kd::KD_state& kd) { kd::test::Add_bytes(kd, "F0", "BIN", Pattern(10), 5); }));
    Select(e, {0, 1, 2});
    // Two users may each have an F0.BIN on the image, but in one host folder they would be the
    // same file. No folder is queued for this refusal.
    e.Action("FileCopyItem")->trigger();  // 0:F0.BIN and 5:F0.BIN
    QCOMPARE(e.Status(), QString("Файлы с одинаковым именем: F0.BIN."));
    QCOMPARE(e.Status_colour(), Red);
    Select(e, {0, 1});
    // A marker text, to show that the cancelled question leaves the status line untouched.
    e.Find<QLabel>("StatusPanel1")->setText("before");
    e.query.folders = {""};
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.Status(), QString("before"));
    QVERIFY(QDir(folder).isEmpty());
    QVERIFY(e.query.Used_up());
  }

  void Copy_out_stops_at_the_first_failure() {
    const QString folder = Temp_folder();
    Editor e;
    e.Load(Files(1, [](kd::KD_state& kd) {
      kd::test::Put_entry(kd, 1, 0, "GAP", "", 0, 1, {20});
      kd::test::Put_entry(kd, 2, 0, "GAP", "", 2, 1, {21});  // extent 1 is missing
      kd::test::Add_bytes(kd, "LAST", "BIN", Pattern(10));
    }));
    Select(e, {0, 1, 3});
    e.query.folders = {folder};
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.Status(), QString("Ошибка чтения файла с образа КД."));
    QCOMPARE(e.Status_colour(), Red);
    // F0.BIN comes before GAP in the listing, so it is already written when GAP cannot be read,
    // and it stays.
    QVERIFY(QFileInfo::exists(folder + "/F0.BIN"));
    QVERIFY(!QFileInfo::exists(folder + "/LAST.BIN"));
  }

  void Delete_asks_once_with_the_first_ten_names_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last_line");
    QTest::newRow("10 files") << 10 << "F10     BIN";
    QTest::newRow("11 files") << 11 << "… и ещё 1";
    QTest::newRow("13 files") << 13 << "… и ещё 3";
  }
  void Delete_asks_once_with_the_first_ten_names() {
    QFETCH(int, count);
    QFETCH(QString, last_line);
    for (bool yes : {false, true}) {
      Editor e;
      // One file more than is deleted: F0.BIN is not selected and must survive.
      e.Load(Files(count + 1));
      QList<int> cells;
      for (int i = 1; i <= count; ++i) cells << i;
      Select(e, cells);
      e.query.yes_no = {yes};
      e.Action("FileDelItem")->trigger();
      QCOMPARE(e.query.asked_no_default.size(), 1);  // "Нет" the default
      const QStringList lines = e.query.asked.first().split('\n');
      QCOMPARE(lines.first(), QString("Удалить файлы?|F1      BIN"));
      // The title is joined to the first name by a bar, not a line break, so it adds no line. 10
      // files give 10 lines; 13 give ten names and one line for the other 3, 11 in all.
      QCOMPARE(lines.size(), std::min(count, 10) + (count > 10 ? 1 : 0));
      QCOMPARE(lines.last(), last_line);
      if (!yes) {
        QCOMPARE(e.Cell(0, 1), QString("0 F1      BIN   1K"));
        continue;
      }
      QCOMPARE(e.Status(), "Удалено файлов: " + QString::number(count) + ".");
      QCOMPARE(e.Status_colour(), Green);
      QCOMPARE(e.Cell(0, 0), QString("0 F0      BIN   1K"));
      QVERIFY(e.Cell(0, 1).isEmpty());
      // The selection goes to the place of the first deleted file, though that cell is now empty.
      QCOMPARE(Selected(e), QList<int>{1});
      // The directory has 64 entries and F0.BIN holds one.
      QCOMPARE(e.form.State().Free_dir, 63);
    }
  }

  void Nothing_selected_is_no_file_whatever_the_current_cell() {
    Editor e;
    e.Load(Files(3));
    Select(e, {1});
    // clearSelection() leaves the current index where it was, so a command that went by the
    // current cell would still find F1.BIN.
    Grid(e)->selectionModel()->clearSelection();  // as a Ctrl+click takes the last one off
    for (const char* command : {"FileRenItem", "FileDelItem", "FileCopyItem"}) {
      e.Action(command)->trigger();
      QCOMPARE(e.Status(), QString(command) == "FileCopyItem" ? "Файл НЕ Записан! - Отмена записи."
                                                            : "Файл не выбран.");
      QCOMPARE(e.Status_colour(), Red);
    }
    Select(e, {1, 30});  // an empty cell beside one file: the command of one file
    e.query.yes_no = {true};
    e.Action("FileDelItem")->trigger();
    QCOMPARE(e.query.asked, QStringList{"Удалить файл?|F1      BIN"});
    QVERIFY(e.query.Used_up());
  }

  void A_drag_of_several_offers_them_all() {
    Editor e;
    e.Load(Files(3));
    Select(e, {0, 2});
    // The signal is emitted by hand, so this tests what the window does with a drag and not how
    // the mouse starts one.
    emit Grid(e)->Drag_requested({0, 2});
    QCOMPARE(e.query.dragged.size(), 2);
    QCOMPARE(QFileInfo(e.query.dragged[0].toLocalFile()).fileName(), QString("F0.BIN"));
    // F2.BIN has 250 bytes, which is two whole records in the file offered.
    QCOMPARE(QFileInfo(e.query.dragged[1].toLocalFile()).size(), 256);
    QCOMPARE(Selected(e), (QList<int>{0, 2}));
  }
};

QTEST_MAIN(Several_files_test)
#include "several_files_test.moc"
