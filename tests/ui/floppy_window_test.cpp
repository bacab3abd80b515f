// SPDX-License-Identifier: GPL-3.0-or-later
// Floppies in the window: open, the grid of 128 entries, every file command against kdtool
// on a copy, save, a new floppy, the system area, and files between a floppy and a
// quasi-disk; what the editor saves is sound to cpmtools.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "support/cpm_peer.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"
#include "support/ui_fixture.h"

namespace {

using kd::test::Pattern;

// Drives the editor's window with floppy images of 80 and 82 cylinders and compares the image it
// holds, byte for byte, with what kdtool makes of an identical copy. Floppy builds a starting
// image in memory, Write_bytes puts it on disk, and Open or a drop brings it into the window.
// Answers to the dialogs are queued in e.query before the click or action that needs them, and
// Used_up at the end of a test checks that none is left over. Floppies and quasi-disks share one
// window, so several tests also check what changes when the kind of disk does.
constexpr size_t System_size = 40960;

// A copy, so a snapshot taken before a command keeps its bytes when the window goes on changing
// its image.
std::vector<uint8_t> Bytes_of(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }

// Every value but 80 gives the 82-cylinder layout, so callers pass only these two.
const kd::Layout& Floppy_layout(int cylinders) { return cylinders == 80 ? kd::Floppy_80 : kd::Floppy_82; }

// A floppy with a system area of its own and these files (user, name, ext, size), in order.
struct File {
  uint8_t user;
  std::string name, ext;
  size_t size;
};
std::vector<uint8_t> Floppy(int cylinders, const std::vector<File>& files, unsigned system_seed = 7) {
  // The layout fixes the image size; the system area then overwrites the first 40960 bytes, and
  // the files go in after it.
  auto kd = kd::test::Blank_state(Floppy_layout(cylinders));
  const auto system = Pattern(System_size, system_seed);
  std::copy(system.begin(), system.end(), kd->KD_image.begin());
  // The size doubles as the seed of the contents, so files that must differ in their bytes need
  // different sizes. Slots follow the order of this list.
  for (const File& f : files)
    kd::test::Add_bytes(*kd, f.name, f.ext, Pattern(f.size, static_cast<unsigned>(f.size)), f.user);
  return Bytes_of(*kd);
}

// 40 files of one record: slots 0 to 39, past the first column of 32.
std::vector<File> Forty_files() {
  std::vector<File> files;
  // Adding 100 and cutting the first digit keeps two digits: 7 gives "107", then "07", so the file
  // is F07. At 100 bytes a file fits in one 128-byte record.
  for (int i = 0; i < 40; ++i) files.push_back({0, "F" + std::to_string(100 + i).substr(1), "BIN", 100});
  return files;
}

QTableWidget* Grid(QWidget* window) { return window->findChild<QTableWidget*>("Tab_fn"); }

// Slots run down the columns: with 32 rows, slot 40 is row 8 of column 1. The row count is read
// from the grid, so the same sum holds for the 16 rows of a quasi-disk.
QString Cell_of(QWidget* window, int slot) {
  QTableWidget* grid = Grid(window);
  return grid->item(slot % grid->rowCount(), slot / grid->rowCount())->text();
}

// Key clicks need an active window: shortcuts go to the window that has the focus. A failed
// QVERIFY in a helper marks the test as failed but returns from the helper, not from the test.
void Show_active(QWidget* window) {
  window->show();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
}

// Reads the status line of a window given by the caller, for the second and third windows that
// e.Status() is not asked about.
QString Status_of(QWidget* window) { return window->findChild<QLabel*>("StatusPanel1")->text(); }

std::string Local(const QString& path) { return path.toStdString(); }

// The tool's own error text becomes the failure message, so a refused command shows its reason in
// place of a later mismatch of bytes.
void Run_kdtool(const std::vector<std::string>& args) {
  const auto result = kd::test::Run_kdtool(args);
  QVERIFY2(result.status == 0, result.err.c_str());
}

// Opens path in the window through Open and its dialog.
void Open(Editor& e, const QString& path) {
  // Queued first, because the dialog is answered while trigger() is still running.
  e.query.open_files.push_back(path);
  e.Action("FileOpen1")->trigger();
}

// Clicks the cell of a slot.
void Click_slot(Editor& e, int slot) {
  QTableWidget* grid = Grid(&e.form);
  const QModelIndex cell = grid->model()->index(slot % grid->rowCount(), slot / grid->rowCount());
  // visualRect is in viewport coordinates, so a row scrolled out of view would put the click
  // outside the grid. With 32 rows only about half are visible at once.
  grid->scrollTo(cell);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

}  // namespace

class Floppy_window_test : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this after each test function and each data row. Windows set to delete themselves
  // on close are deleted here if a test left them open, so that they do not live on into the next
  // one.
  void cleanup() {
    for (TSDIAppForm* window : TSDIAppForm::Windows())
      if (window->testAttribute(Qt::WA_DeleteOnClose)) delete window;
  }

  // One file dropped with a floppy's name opens as Open would, whatever its size: one that is
  // no image is refused, never added as a file.
  void A_dropped_floppy_name_opens_whatever_its_size_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"short.fdd", "short.mst", "SHORT.MST"}) QTest::newRow(name) << QString(name);
  }
  void A_dropped_floppy_name_opens_whatever_its_size() {
    QFETCH(QString, name);
    Editor e;
    const QString path = Temp_folder() + "/" + name;
    Write_bytes(path, Pattern(1000));
    QVERIFY(Drop_on_grid(e.form, {path}));
    QCOMPARE(e.Status(), QString("Размер файла НЕ 256К!"));
    QCOMPARE(e.Cell(0, 0), QString("нет файлов"));
  }

  void A_floppy_opens_with_its_128_entries_data() {
    QTest::addColumn<int>("cylinders");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("name");
    QTest::newRow("80 cylinders, Open") << 80 << false << "f.fdd";
    QTest::newRow("82 cylinders, a drop") << 82 << true << "f.fdd";
    QTest::newRow(".mst, Open") << 80 << false << "f.mst";  // floppies travel so too
    QTest::newRow(".MST, a drop") << 80 << true << "f.MST";
  }
  void A_floppy_opens_with_its_128_entries() {
    QFETCH(int, cylinders);
    QFETCH(bool, dropped);
    QFETCH(QString, name);
    Editor e;
    Show_active(&e.form);
    const QString path = Temp_folder() + "/" + name;
    Write_bytes(path, Floppy(cylinders, Forty_files()));
    if (dropped) {
      QVERIFY(Drop_on_grid(e.form, {path}));
    } else {
      Open(e, path);
      QCOMPARE(e.query.filters.first(), (QStringList{"Образы КД (*.edd)", "Дискеты (*.fdd *.mst)",
                                                     "Все образы (*.edd *.fdd *.mst *.bin)", "Все файлы (*)"}));
    }
    QCOMPARE(e.Status(), QString("Файл %1 считан: дискета.").arg(name));
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс :%1").arg(name));
    QCOMPARE(e.Find<QLineEdit>("Edit2")->text(), QString("80"));  // 40 blocks of 2 K
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString::number(cylinders == 80 ? 676 : 696));
    QVERIFY(!e.Find<QComboBox>("Disk_box")->isVisible());

    // 4 columns of 32, numbered column by column; 16 rows in view and a scroll bar.
    QTableWidget* grid = Grid(&e.form);
    QCOMPARE(grid->rowCount(), 32);
    QCOMPARE(Cell_of(&e.form, 31).left(13), QString("0 F31     BIN"));
    QCOMPARE(grid->item(0, 1)->text().left(13), QString("0 F32     BIN"));
    QCOMPARE(Cell_of(&e.form, 40), QString(""));
    QCOMPARE(grid->rowHeight(0), 20);
    QCOMPARE(grid->columnWidth(0), 158);
    QCOMPARE(grid->pos(), QPoint(8, 40));
    QCOMPARE(grid->height(), 322);  // as a quasi-disk's
    QVERIFY(grid->verticalScrollBar()->isVisible());
    QVERIFY(grid->viewport()->width() >= 4 * 158);
    QCOMPARE(grid->viewport()->height(), 16 * 20);  // no part of a 17th row

    // The arrow keys reach the 128th cell, and the grid scrolls to it.
    Click_slot(e, 0);
    for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Right);
    for (int i = 0; i < 31; ++i) QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 31);
    QCOMPARE(grid->currentColumn(), 3);
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    QVERIFY(grid->verticalScrollBar()->value() > 0);
    // Ctrl+A selects the 40 files; Shift+click from slot 35 down to 38.
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 40);
    Click_slot(e, 35);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      grid->visualRect(grid->model()->index(6, 1)).center());
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 4);

    // A quasi-disk afterwards: 16 rows, no scroll bar, the grid as it always was.
    auto blank = kd::test::Blank_state();
    e.Load(Bytes_of(*blank));
    QCOMPARE(grid->rowCount(), 16);
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    QCOMPARE(grid->geometry(), QRect(8, 40, 641, 322));
  }

  // A floppy scrolled to its last row, then another listing of 128 entries: it shows its top,
  // its first cell alone selected.
  void New_and_Open_show_the_top_of_the_listing_data() {
    QTest::addColumn<QString>("command");
    for (const char* command : {"Open", "a new floppy"}) QTest::newRow(command) << QString(command);
  }
  void New_and_Open_show_the_top_of_the_listing() {
    QFETCH(QString, command);
    Editor e;
    const QString folder = Temp_folder();
    Write_bytes(folder + "/f.fdd", Floppy(80, Forty_files()));
    Write_bytes(folder + "/g.fdd", Floppy(82, Forty_files()));
    Open(e, folder + "/f.fdd");
    Show_active(&e.form);
    QTableWidget* grid = Grid(&e.form);
    Click_slot(e, 0);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentRow(), 31);
    QVERIFY(grid->verticalScrollBar()->value() > 0);
    if (command == "Open") {
      Open(e, folder + "/g.fdd");
      QCOMPARE(Status_of(&e.form), QString("Файл g.fdd считан: дискета."));
    } else {
      e.Action("FileNewFloppy80")->trigger();
      QCOMPARE(Status_of(&e.form), QString("Создана пустая дискета."));
    }
    QCOMPARE(grid->verticalScrollBar()->value(), 0);
    QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->model()->index(0, 0)});
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    QVERIFY(e.query.Used_up());
  }

  // Add, rename, delete, copy out, undo and redo, save: byte for byte what kdtool makes of a
  // copy; the system area untouched; what was saved sound to cpmtools.
  void Every_file_command_is_what_kdtool_does_data() {
    QTest::addColumn<int>("cylinders");
    QTest::newRow("80 cylinders") << 80;
    QTest::newRow("82 cylinders") << 82;
  }
  void Every_file_command_is_what_kdtool_does() {
    QFETCH(int, cylinders);
    Editor e;
    Show_active(&e.form);
    const QString folder = Temp_folder();
    const auto original = Floppy(cylinders, {{0, "A", "TXT", 3000}, {3, "B", "BIN", 40000}});
    Write_bytes(folder + "/f.fdd", original);
    Write_bytes(folder + "/k.fdd", original);
    const std::string k = Local(folder + "/k.fdd");
    Open(e, folder + "/f.fdd");
    auto same_as_kdtool = [&] { return Bytes_of(e.form.State()) == Read_bytes(folder + "/k.fdd"); };

    const auto host = Pattern(5000, 3);
    Write_bytes(folder + "/new.dat", host);
    e.query.open_files.push_back(folder + "/new.dat");
    QTest::mouseClick(e.Find<QPushButton>("ADD_to_EDD"), Qt::LeftButton);
    QCOMPARE(e.Status(), QString("Файл добавлен в образ КД."));
    Run_kdtool({"add", k, Local(folder + "/new.dat")});
    QVERIFY(same_as_kdtool());
    QCOMPARE(Cell_of(&e.form, 2).left(13), QString("0 NEW     DAT"));

    Click_slot(e, 0);
    e.query.modals.push_back(Rename_to("RENAMED.TXT"));
    QTest::mouseClick(e.Find<QPushButton>("REN_File"), Qt::LeftButton);
    Run_kdtool({"ren", k, "A.TXT", "RENAMED.TXT"});
    QVERIFY(same_as_kdtool());

    Click_slot(e, 1);
    e.query.yes_no.push_back(true);
    QTest::mouseClick(e.Find<QPushButton>("DEL_on_EDD"), Qt::LeftButton);
    Run_kdtool({"rm", k, "3:B.BIN"});
    QVERIFY(same_as_kdtool());

    Click_slot(e, 1);  // NEW.DAT moved up
    QCOMPARE(Cell_of(&e.form, 1).left(13), QString("0 NEW     DAT"));
    e.query.save_files.push_back(folder + "/out.dat");
    QTest::mouseClick(e.Find<QPushButton>("LOAD_of_EDD"), Qt::LeftButton);
    Run_kdtool({"get", k, "NEW.DAT", Local(folder + "/kdtool.dat")});
    QCOMPARE(Read_bytes(folder + "/out.dat"), Read_bytes(folder + "/kdtool.dat"));
    e.Action("FileViewItem")->trigger();
    auto* viewer = e.form.findChild<QDialog*>("Viewer");
    QCOMPARE(viewer->windowTitle(), QString("Просмотр: NEW.DAT"));
    QVERIFY(viewer->findChild<QLabel*>("View_info")->text().startsWith("Записей: 40 (5120 байт), блоки: "));
    viewer->close();

    const auto done = Bytes_of(e.form.State());
    for (int i = 0; i < 3; ++i) e.Action("EditUndo")->trigger();
    QCOMPARE(Bytes_of(e.form.State()), std::vector<uint8_t>(original.begin(), original.end()));
    for (int i = 0; i < 3; ++i) e.Action("EditRedo")->trigger();
    QCOMPARE(Bytes_of(e.form.State()), done);

    e.query.save_files.push_back(folder + "/saved.fdd");
    e.Action("FileSave1")->trigger();
    QCOMPARE(e.query.filters.last().first(), QString("Дискеты (*.fdd *.mst)"));
    QCOMPARE(e.query.filters.last()[1], QString("Образы КД (*.edd)"));
    const auto saved = Read_bytes(folder + "/saved.fdd");
    QCOMPARE(saved, Read_bytes(folder + "/k.fdd"));
    QCOMPARE(saved.size(), size_t(Floppy_layout(cylinders).image_size));
    QVERIFY(std::equal(original.begin(), original.begin() + System_size, saved.begin()));

    kd::test::Cpm_peer peer(folder.toStdString());
    QVERIFY2(peer.Finds_sound("saved.fdd", cylinders), peer.Output().c_str());
    const std::string format = "-f vector06c-" + std::to_string(cylinders) + " ";
    QCOMPARE(peer.Run("cpmcp " + format + "saved.fdd 0:new.dat peer.dat"), 0);
    QCOMPARE(Read_bytes(folder + "/peer.dat"), Read_bytes(folder + "/out.dat"));
    QCOMPARE(peer.Run("cpmcp " + format + "saved.fdd 0:renamed.txt peer.txt"), 0);
    QCOMPARE(Read_bytes(folder + "/peer.txt").size(), size_t(3072));  // 3000 bytes, whole records
    QVERIFY(e.query.Used_up());
  }

  // Only a report is expected: the bytes stay as they were, no undo step appears, and the status
  // is green because having no checksums is not an error.
  void Checking_a_floppy_says_it_has_no_checksums() {
    Editor e;
    e.Load(Floppy(80, {{0, "A", "TXT", 300}}));
    const auto before = Bytes_of(e.form.State());
    QTest::mouseClick(e.Find<QPushButton>("TEST_KS"), Qt::LeftButton);
    QCOMPARE(e.Status(), QString("На дискете нет контрольных сумм."));
    QCOMPARE(e.Status_colour(), Green);
    QCOMPARE(Bytes_of(e.form.State()), before);
    QVERIFY(!e.Action("EditUndo")->isEnabled());
  }

  void A_new_floppy_is_blank_as_kdtool_makes_it_data() {
    QTest::addColumn<int>("cylinders");
    QTest::addColumn<QString>("item");
    QTest::newRow("80") << 80 << "80 дорожек (800 К)";
    QTest::newRow("82") << 82 << "82 дорожки (820 К)";
  }
  void A_new_floppy_is_blank_as_kdtool_makes_it() {
    QFETCH(int, cylinders);
    QFETCH(QString, item);
    Editor e;
    const QString folder = Temp_folder();
    QAction* action = e.Action(cylinders == 80 ? "FileNewFloppy80" : "FileNewFloppy82");
    QCOMPARE(action->text(), item);
    QCOMPARE(e.Find<QMenu>("FileNewFloppy")->title(), QString("Новая дискета"));
    // Set by hand, so that the question comes up without a real edit.
    e.form.State().KD_changed = 1;  // unsaved changes: asked first
    e.query.yes_no.push_back(false);
    action->trigger();
    QCOMPARE(e.query.asked.last(), QString("Образ был изменен.|Продолжить?"));
    // After "no" the image still has the size of a quasi-disk: nothing was replaced.
    QCOMPARE(e.form.State().KD_image.size(), size_t(kd::Image_size));
    e.query.yes_no.push_back(true);
    action->trigger();
    QCOMPARE(e.Status(), QString("Создана пустая дискета."));
    Run_kdtool({"new", Local(folder + "/k.fdd"), "--floppy", std::to_string(cylinders)});
    QCOMPARE(Bytes_of(e.form.State()), Read_bytes(folder + "/k.fdd"));
    // The flag was 1 before the command; a new floppy starts as unchanged.
    QVERIFY(!e.form.State().KD_changed);
    // No file name follows, as the new image has not been read from or saved to a file.
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс"));
    // In K: 800 less 40 for the system area and 4 for the directory (128 entries of 32 bytes) is
    // 756, and 820 gives 776 the same way.
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString::number(cylinders == 80 ? 756 : 776));
    QCOMPARE(Grid(&e.form)->rowCount(), 32);
    QVERIFY(e.query.Used_up());
  }

  void The_system_area_comes_from_another_floppy() {
    Editor e;
    const QString folder = Temp_folder();
    QAction* action = e.Action("FileSystemArea");
    QCOMPARE(action->text(), QString("Системная область из дискеты…"));
    QVERIFY(!action->isEnabled());  // a quasi-disk has none
    e.Action("FileNewFloppy80")->trigger();
    QVERIFY(action->isEnabled());
    const auto blank = Bytes_of(e.form.State());

    const auto source = Floppy(82, {{0, "OTHER", "COM", 900}}, 11);  // either size serves
    Write_bytes(folder + "/boot.fdd", source);
    e.query.open_files.push_back(folder + "/boot.fdd");
    action->trigger();
    QCOMPARE(e.query.filters.last().first(), QString("Дискеты (*.fdd *.mst)"));
    QCOMPARE(e.Status(), QString("Системная область скопирована из boot.fdd."));
    QCOMPARE(e.Status_colour(), Green);
    const auto& image = e.form.State().KD_image;
    QVERIFY(std::equal(source.begin(), source.begin() + System_size, image.begin()));
    QVERIFY(std::equal(blank.begin() + System_size, blank.end(), image.begin() + System_size));
    QVERIFY(e.form.State().KD_changed);

    const auto copied = Bytes_of(e.form.State());
    auto quasi = kd::test::Blank_state();
    Write_bytes(folder + "/q.edd", Bytes_of(*quasi));
    e.query.open_files.push_back(folder + "/q.edd");
    action->trigger();
    QCOMPARE(e.Status(), QString("Файл q.edd не дискета."));
    QCOMPARE(e.Status_colour(), Red);
    QCOMPARE(Bytes_of(e.form.State()), copied);

    Show_active(&e.form);
    QTest::keyClick(&e.form, Qt::Key_Z, Qt::ControlModifier);  // one step
    QCOMPARE(Bytes_of(e.form.State()), blank);
    QVERIFY(e.query.Used_up());
  }

  void A_floppy_of_zero_bytes_is_offered_a_blank_data() {
    QTest::addColumn<bool>("made_blank");
    QTest::newRow("Да") << true;
    QTest::newRow("Нет") << false;
  }
  void A_floppy_of_zero_bytes_is_offered_a_blank() {
    QFETCH(bool, made_blank);
    Editor e;
    const QString folder = Temp_folder();
    // The size is right for an 80-cylinder floppy, so the file is accepted as one, but its zeros
    // are not a formatted directory.
    Write_bytes(folder + "/z.fdd", std::vector<uint8_t>(kd::Floppy_80.image_size, 0));
    e.query.yes_no.push_back(made_blank);
    Open(e, folder + "/z.fdd");
    // This question is recorded apart from the others, in the list of those asked without a
    // default button.
    QCOMPARE(e.query.asked_no_default, QStringList{"Дискета не размечена|Дискета не размечена. Сделать её пустой?"});
    if (made_blank) {
      Run_kdtool({"new", Local(folder + "/k.fdd"), "--floppy", "80"});
      QCOMPARE(Bytes_of(e.form.State()), Read_bytes(folder + "/k.fdd"));
      QCOMPARE(Cell_of(&e.form, 0), QString("нет файлов"));
    } else {
      // After "no" the image stays loaded as it was, and adding a file is refused without touching
      // a byte.
      QTest::mouseClick(e.Find<QPushButton>("ADD_to_EDD"), Qt::LeftButton);
      QCOMPARE(e.Status(), QString("Диск не размечен."));
      QCOMPARE(Bytes_of(e.form.State()), std::vector<uint8_t>(kd::Floppy_80.image_size, 0));
    }
    QVERIFY(e.query.Used_up());
  }

  // Copy in a quasi-disk's window, paste in a floppy's, and back: what kdtool cp makes.
  void Files_between_a_floppy_and_a_quasi_disk_are_what_kdtool_cp_makes() {
    Editor e;
    const QString folder = Temp_folder();
    auto source = kd::test::Blank_state();
    // Three different cases in one copy: a short file, one with no data at all, and one of 20000
    // bytes, beyond the 16 K of a CP/M extent. Their user numbers, 0, 3 and 15, must survive as
    // well.
    kd::test::Add_bytes(*source, "A", "BIN", Pattern(700), 0);
    kd::test::Add_bytes(*source, "EMPTY", "TXT", {}, 3);
    kd::test::Add_bytes(*source, "BIG", "DAT", Pattern(20000, 5), 15);
    // Comes after the last file, so that the checksums match the finished image.
    kd::KS_kd(*source);
    Write_bytes(folder + "/s.edd", Bytes_of(*source));
    Open(e, folder + "/s.edd");
    Show_active(&e.form);
    QTest::keyClick(Grid(&e.form), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&e.form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);

    // KEEP.COM is there beforehand, so the pasted files have to find their places around a file
    // that must stay.
    const auto floppy = Floppy(82, {{0, "KEEP", "COM", 300}});
    Write_bytes(folder + "/f.fdd", floppy);
    Write_bytes(folder + "/cp.fdd", floppy);
    TSDIAppForm* second = e.form.Open_new_window();
    // The second window takes its answers from the same queue as the first.
    e.query.open_files.push_back(folder + "/f.fdd");
    second->findChild<QAction*>("FileOpen1")->trigger();
    Show_active(second);
    QTest::keyClick(second, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Status_of(second), QString("Вставлено файлов: 3."));
    // "*:*.*" names every file of every user, which matches Ctrl+A in the window.
    Run_kdtool({"cp", Local(folder + "/s.edd"), "*:*.*", Local(folder + "/cp.fdd")});
    QCOMPARE(Bytes_of(second->State()), Read_bytes(folder + "/cp.fdd"));

    // And back: the floppy's four files into a blank quasi-disk.
    QTest::keyClick(Grid(second), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(second, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    auto blank = kd::test::Blank_state();
    Write_bytes(folder + "/q.edd", Bytes_of(*blank));
    Write_bytes(folder + "/cp.edd", Bytes_of(*blank));
    TSDIAppForm* third = second->Open_new_window();
    e.query.open_files.push_back(folder + "/q.edd");
    third->findChild<QAction*>("FileOpen1")->trigger();
    Show_active(third);
    QTest::keyClick(third, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Status_of(third), QString("Вставлено файлов: 4."));
    // What was pasted exists only in the second window's memory, and f.fdd still holds KEEP.COM
    // alone. It is saved under a new name so that kdtool copies from the same floppy as the window
    // did.
    e.query.save_files.push_back(folder + "/pasted.fdd");
    second->findChild<QAction*>("FileSave1")->trigger();
    Run_kdtool({"cp", Local(folder + "/pasted.fdd"), "*:*.*", Local(folder + "/cp.edd")});
    QCOMPARE(Bytes_of(third->State()), Read_bytes(folder + "/cp.edd"));
    QVERIFY(e.query.Used_up());
  }
};

QTEST_MAIN(Floppy_window_test)
#include "floppy_window_test.moc"
