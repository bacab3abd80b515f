// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo through the real menu items, compared byte for byte with the image before
// and after each kind of step.
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"

namespace {

using kd::test::Pattern;

// Files F0.BIN .. F(n-1).BIN of user 0, checksums right.
std::vector<uint8_t> Files(int n) {
  auto kd = kd::test::Blank_state();
  // With n = 0 nothing is added and the result is an empty formatted disk, which the tests of
  // several disks use.
  for (int i = 0; i < n; ++i) kd::test::Add_bytes(*kd, "F" + std::to_string(i), "BIN", Pattern(i * 100 + 50, i));
  kd::KS_kd(*kd);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// Returns a copy, so a value taken before a step stays fixed while the editor changes its image.
std::vector<uint8_t> Image(Editor& e) { return {e.form.State().KD_image.begin(), e.form.State().KD_image.end()}; }
Dir_grid* Grid(Editor& e) { return e.form.findChild<Dir_grid*>("Tab_fn"); }
void Click(Editor& e, const char* button) { e.Find<QPushButton>(button)->click(); }

// One row of the table below: the image to load, the selection, the command to run, and the name
// the history must give that step, as it appears after "Отменено: " and "Повторено: ".
struct Step_case {
  const char* what;
  std::vector<uint8_t> image;
  QList<int> cells;  // selected before the command
  std::function<void(Editor&)> step;
  QString text;  // "" when the command makes no step
};

}  // namespace

// The tests go through the menu items and buttons, with answers queued in e.query before each
// command that asks. Whether the undo and redo items are enabled tells if the history holds a step
// in that direction, so the tests read it after each stage.
class Undo_test : public QObject {
  Q_OBJECT

 private slots:
  void The_menu_and_the_buttons() {
    Editor e;
    QStringList menus;
    for (QAction* menu : e.form.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus.mid(0, 3), (QStringList{"Образ", "Правка", "Файл"}));
    QCOMPARE(e.Action("EditUndo")->text(), QString("Отменить"));
    QCOMPARE(e.Action("EditUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    QCOMPARE(e.Action("EditRedo")->text(), QString("Повторить"));
    QCOMPARE(e.Action("EditRedo")->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    QVERIFY(!e.Action("EditUndo")->isEnabled());
    QVERIFY(!e.Action("EditRedo")->isEnabled());
    QCOMPARE(e.Find<QWidget>("Undo_button")->width(), 23);
    QCOMPARE(e.Find<QWidget>("Redo_button")->width(), 23);
    QCOMPARE(e.Action("EditUndo")->statusTip(), QString("Отменить последнее изменение образа"));
  }

  void Each_step_undoes_and_redoes_byte_for_byte() {
    const QString dir = Temp_folder();
    // The image cannot take this host name as it is: the dash becomes an A, and the undo text must
    // give the name as stored, NEWAFILE.TXT.
    Write_bytes(dir + "/new-file.txt", Pattern(2000, 9));
    auto damaged = Files(3);
    // The damage is in the checksum table and not in a file, so the check has something to repair.
    // The same button on a right image makes no step, which is the last row.
    damaged[kd::Checksum_table + 10] ^= 1;
    // clang-format off
    const Step_case cases[] = {
        {"add", Files(2), {1}, [&](Editor& e) { e.query.open_files = {dir + "/new-file.txt"}; Click(e, "ADD_to_EDD"); }, "добавление NEWAFILE.TXT"},
        {"rename", Files(2), {1}, [](Editor& e) { e.query.modals = {Rename_to("OTHER")}; Click(e, "REN_File"); }, "переименование F1.BIN"},
        {"delete one", Files(2), {0}, [](Editor& e) { e.query.yes_no = {true}; Click(e, "DEL_on_EDD"); }, "удаление F0.BIN"},
        {"delete three", Files(4), {0, 2, 3}, [](Editor& e) { e.query.yes_no = {true}; Click(e, "DEL_on_EDD"); }, "удаление файлов: 3"},
        {"repair", damaged, {2}, [](Editor& e) { Click(e, "TEST_KS"); }, "исправление КС"},
        {"a check that finds nothing", Files(2), {0}, [](Editor& e) { Click(e, "TEST_KS"); }, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
      Editor e;
      e.Load(c.image);
      Grid(e)->Select(c.cells);
      const auto before = Image(e);
      const QList<int> selected_before = Grid(e)->Selected_slots();
      c.step(e);
      QVERIFY2(e.query.Used_up(), c.what);
      const auto after = Image(e);
      const QList<int> selected_after = Grid(e)->Selected_slots();
      // A command that changed nothing must not leave an empty step to undo.
      QCOMPARE(e.Action("EditUndo")->isEnabled(), !c.text.isEmpty());
      if (c.text.isEmpty()) continue;
      // Read after the step and compared after the redo, to show that the redo brings this field
      // up to date as well as the bytes.
      const QString used = e.Find<QLineEdit>("Edit2")->text();
      e.form.State().KD_changed = 0;  // as after a Save
      e.Action("EditUndo")->trigger();
      QVERIFY2(Image(e) == before, c.what);
      QCOMPARE(e.Status(), "Отменено: " + c.text);
      QCOMPARE(e.Status_colour(), Green);
      // An undo moves the image away from what was saved, so it counts as a change itself; without
      // the mark, leaving the image would lose it unasked. The same holds for the redo below.
      QCOMPARE(e.form.State().KD_changed, 1);
      QCOMPARE(Grid(e)->Selected_slots(), selected_before);
      // The history held this one step, so after the undo nothing is left on that side.
      QVERIFY(!e.Action("EditUndo")->isEnabled());
      QVERIFY(e.Action("EditRedo")->isEnabled());
      e.form.State().KD_changed = 0;
      e.Action("EditRedo")->trigger();
      QVERIFY2(Image(e) == after, c.what);
      QCOMPARE(e.Status(), "Повторено: " + c.text);
      QCOMPARE(e.form.State().KD_changed, 1);
      QCOMPARE(e.Find<QLineEdit>("Edit2")->text(), used);
      // The redo restores the selection from after the step, while the undo restored the one from
      // before it.
      QCOMPARE(Grid(e)->Selected_slots(), selected_after);
    }
  }

  void Only_a_completed_New_or_Open_starts_a_new_history() {
    const QString dir = Temp_folder();
    Editor e;
    e.Load(Files(2));
    Grid(e)->Select_only(0);
    e.query.yes_no = {true};
    Click(e, "DEL_on_EDD");
    e.query.save_files = {dir + "/saved.edd"};
    e.Action("FileSave1")->trigger();
    QVERIFY(e.Action("EditUndo")->isEnabled());  // Save keeps it
    // From here redo is the item to watch: with its one step taken back, undo is off whether or
    // not the history survives.
    e.Action("EditUndo")->trigger();
    e.query.yes_no = {false};  // New, then No to leaving the changed image
    e.Action("FileNew1")->trigger();
    QVERIFY(e.Action("EditRedo")->isEnabled());
    // The Yes lets the changed image go and the empty name then cancels the choice of file, so the
    // command stops after its first question.
    e.query.open_files = {""};  // a cancelled Open
    e.query.yes_no = {true};
    e.Action("FileOpen1")->trigger();
    QVERIFY(e.Action("EditRedo")->isEnabled());
    e.Action("FileNew1")->trigger();  // the cancelled Open left the image unchanged
    QVERIFY(!e.Action("EditRedo")->isEnabled());
    QVERIFY(!e.Action("EditUndo")->isEnabled());
    QVERIFY(e.query.Used_up());
  }

  // Steps on other disks of a disk file choose their disk first; formatting is a step.
  void Steps_on_several_disks() {
    const QString dir = Temp_folder();
    std::vector<uint8_t> file;
    for (int k = 1; k <= 4; ++k) {
      // Disk 2 holds F0.BIN, disk 3 is all zeros and so not formatted, and disks 1 and 4 are
      // formatted and empty.
      auto disk = Files(k == 2 ? 1 : 0);
      if (k == 3) std::fill(disk.begin(), disk.end(), 0);
      file.insert(file.end(), disk.begin(), disk.end());
    }
    Write_bytes(dir + "/r.bin", file);
    Write_bytes(dir + "/A.TXT", {1, 2});
    Editor e;
    e.query.open_files = {dir + "/r.bin"};
    e.Action("FileOpen1")->trigger();
    auto* box = e.Find<QComboBox>("Disk_box");
    box->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt sends for a user's choice, so the test
    // emits it.
    emit box->activated(1);
    e.query.open_files = {dir + "/A.TXT"};
    Click(e, "ADD_to_EDD");
    QCOMPARE(e.Cell(0, 1).left(7), QString("0 A    "));
    box->setCurrentIndex(2);
    // Choosing an unformatted disk asks whether to format it, so the answer has to be waiting
    // before the signal.
    e.query.yes_no = {true};
    emit box->activated(2);  // disk 3 is formatted: a step
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("234"));
    e.Action("EditUndo")->trigger();
    QCOMPARE(e.Status(), QString("Отменено: разметка диска 3"));
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("0"));  // not formatted again
    Click(e, "TEST_KS");
    QCOMPARE(e.Status(), QString("Диск не размечен."));
    // Moves away to disk 4, where no step was made, so that the undo has to change the disk
    // itself.
    box->setCurrentIndex(3);
    emit box->activated(3);
    e.Action("EditUndo")->trigger();  // the add on disk 2 chooses disk 2
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс :r.bin, диск 2"));
    QCOMPARE(e.Status(), QString("Отменено: добавление A.TXT"));
    QCOMPARE(e.Cell(0, 1), QString(""));
    // Redo follows the order in which the steps were made, whatever disk is shown: first the add
    // on disk 2, then the format of disk 3, which takes the box to index 2.
    e.Action("EditRedo")->trigger();
    e.Action("EditRedo")->trigger();  // formats disk 3 again, without the question
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("234"));
    QVERIFY(e.query.Used_up());
    e.query.save_files = {dir + "/out.bin"};
    e.Action("FileSave1")->trigger();
    const auto saved = Read_bytes(dir + "/out.bin");
    auto blank = kd::test::Blank_state();
    // Disk 3 begins after two whole images. Formatting it must give the same bytes as a fresh
    // blank disk.
    QVERIFY(std::equal(blank->KD_image.begin(), blank->KD_image.end(), saved.begin() + 2 * kd::Image_size));
  }

  // A hundred adds and deletes of small files on a file of eight disks: the history keeps
  // only what changed.
  void A_history_of_a_hundred_steps_stays_small() {
    const QString dir = Temp_folder();
    std::vector<uint8_t> file;
    for (int k = 1; k <= 8; ++k) {
      const auto disk = Files(0);
      file.insert(file.end(), disk.begin(), disk.end());
    }
    Write_bytes(dir + "/r.bin", file);
    for (int i = 0; i < 50; ++i) Write_bytes(dir + QString("/S%1.TXT").arg(i), Pattern(300, i));
    Editor e;
    e.query.open_files = {dir + "/r.bin"};
    e.Action("FileOpen1")->trigger();
    // Each pass makes two steps, an add and a delete, so 50 passes make the hundred. The disk is
    // empty again after each pass, which is why the new file is at cell 0.
    for (int i = 0; i < 50; ++i) {
      e.query.open_files = {dir + QString("/S%1.TXT").arg(i)};
      Click(e, "ADD_to_EDD");
      Grid(e)->Select_only(0);
      e.query.yes_no = {true};
      Click(e, "DEL_on_EDD");
    }
    QVERIFY(e.query.Used_up());
    const size_t bytes = e.form.History_bytes();
    qInfo("history of 100 steps: %zu bytes", bytes);
    // A whole disk kept for each step would go over this: its 234 KB of file space alone, 100
    // times, is more than 22 MB.
    QVERIFY(bytes < 10u * 1024 * 1024);
    for (int i = 0; i < 100; ++i) e.Action("EditUndo")->trigger();
    QVERIFY(!e.Action("EditUndo")->isEnabled());
    // Disk 1 is the one shown, and it began as an empty formatted disk.
    QVERIFY(Image(e) == Files(0));
  }
};

QTEST_MAIN(Undo_test)
#include "undo_test.moc"
