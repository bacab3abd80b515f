// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as a desktop application: its command line, files dropped on the grid, and a
// file dragged out of it.
#include <QDir>
#include <QMimeData>
#include <QTableWidget>
#include <QtTest>

#include "kd/copy_out.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/start_up.h"

namespace {

// Drives the main window through a scripted user and checks what a person would see afterwards:
// status text and colour, caption and grid cells. Command lines go through Parse_command_line and
// then Start_up, drops go through Drop_on_grid, and drags out are made from raw mouse events sent
// to the grid. One_file supplies an image whose first entry is README.TXT, so a loaded image can
// be told from a blank one by its first cell. Answers have to be queued in the query before the
// command runs, and Used_up then shows that no question was missing or extra.
std::vector<uint8_t> One_file() {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(3000));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// In a Qt scroll area the viewport, not the table itself, receives mouse and drag events, so the
// tests must send theirs here.
QWidget* Grid_viewport(Editor& e) { return e.Find<QTableWidget>("Tab_fn")->viewport(); }

bool Drop(Editor& e, const QStringList& paths) { return Drop_on_grid(e.form, paths); }

// A move carries no button of its own but still has one held, while a release names the button and
// holds none, so the two are passed separately. sendEvent delivers at once: the grid's handlers
// have finished when this returns.
void Mouse(Editor& e, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, Grid_viewport(e)->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(Grid_viewport(e), &event);
}

}  // namespace

class Desktop_app_test : public QObject {
  Q_OBJECT

 private slots:
  void Command_line_forms_data() {
    QTest::addColumn<QStringList>("arguments");
    // The action travels as an int, so the enum needs no metatype for the table and a failed
    // comparison prints a number.
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("text");
    using A = Command_line::Action;
    QTest::newRow("nothing") << QStringList{"kvasar"} << int(A::Run) << QStringList{}
                             << "";
    // A relative name is expected back in absolute form, resolved against the folder the test runs
    // in, while the absolute path of the next row must come back as it was.
    QTest::newRow("an image") << QStringList{"kvasar", "game.edd"} << int(A::Run)
                              << QStringList{QDir::current().absoluteFilePath("game.edd")} << "";
    QTest::newRow("an absolute path") << QStringList{"kvasar", "/x/game.edd"} << int(A::Run)
                                      << QStringList{"/x/game.edd"} << "";
    // KVASAR_VERSION is joined to its neighbours by the compiler, so it has to be defined as a
    // string literal.
    QTest::newRow("--version") << QStringList{"kvasar", "--version"} << int(A::Version) << QStringList{}
                               << "kvasar " KVASAR_VERSION "\n";
    // Just the first line is given, because the test compares the beginning of the text and the
    // option list may follow it.
    QTest::newRow("--help") << QStringList{"kvasar", "--help"} << int(A::Help) << QStringList{}
                            << "Usage: kvasar [options] [IMAGE...]\n";
    // The names are deliberately not in alphabetical order, so a parser that sorted them would
    // fail here.
    QTest::newRow("two images, in order") << QStringList{"kvasar", "/b.edd", "/a.edd"} << int(A::Run)
                                          << QStringList{"/b.edd", "/a.edd"} << "";
    QTest::newRow("unknown option") << QStringList{"kvasar", "--bogus"} << int(A::Wrong) << QStringList{}
                                    << "kvasar: Unknown option 'bogus'.\n";
  }
  void Command_line_forms() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, images);
    QFETCH(QString, text);
    const Command_line line = Parse_command_line(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.images, images);
    // An empty expectation has to be checked apart: startsWith("") holds for any string, so the
    // rows that expect no text would pass whatever the parser said.
    QVERIFY2(text.isEmpty() ? line.text.isEmpty() : line.text.startsWith(text), qPrintable(line.text));
  }

  void An_image_on_the_command_line_opens_as_Open_would_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("caption");
    QTest::newRow("an image") << "game.edd"
                              << "Файл game.edd Считан в Образ КД!"
                              << "Вектор-06Ц - Сорвикс :game.edd";
    // The "./" is a mark for the test and is cut off before parsing: the program gets "game.edd"
    // and is run with the image's folder as the current one.
    QTest::newRow("a bare name") << "./game.edd"  // run from the image's folder
                                 << "Файл game.edd Считан в Образ КД!"
                                 << "Вектор-06Ц - Сорвикс :game.edd";
    QTest::newRow("wrong size") << "short.edd"
                                << "Размер файла НЕ 256К!"
                                << "Вектор-06Ц - Сорвикс";
    QTest::newRow("missing") << "missing.edd"
                             << "Файл НЕ Открыт! - отмена."
                             << "Вектор-06Ц - Сорвикс";
  }
  void An_image_on_the_command_line_opens_as_Open_would() {
    QFETCH(QString, file);
    QFETCH(QString, status);
    QFETCH(QString, caption);
    const QString dir = Temp_folder();
    Write_bytes(dir + "/game.edd", One_file());
    Write_bytes(dir + "/short.edd", {1, 2, 3});
    Editor e;
    const bool bare = file.startsWith("./");
    const QString old_folder = QDir::currentPath();
    // The current folder belongs to the whole process. It must be changed before parsing, which
    // resolves relative names, and put back before the first QCOMPARE, since a failing check
    // returns at once and would leave later tests in this folder.
    if (bare) QDir::setCurrent(dir);
    Start_up(e, Parse_command_line({"kvasar", bare ? file.mid(2) : dir + "/" + file}));
    QDir::setCurrent(old_folder);
    QCOMPARE(e.Status(), status);
    QCOMPARE(e.Status_colour(), file.endsWith("game.edd") ? Green : Red);
    QCOMPARE(e.form.windowTitle(), caption);
    // Eight characters are enough to tell the two cases apart: "0 README" for the loaded image,
    // and the first eight of "нет файлов" for a blank one.
    QCOMPARE(e.Cell(0, 0).left(8), file.endsWith("game.edd") ? QString("0 README") : QString("нет файл"));
    QVERIFY(e.query.Used_up());
  }

  void Dropped_files_are_added_in_order() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/one.bin", kd::test::Pattern(100));
    Write_bytes(dir + "/two.edd", kd::test::Pattern(300));  // with another file: a host file
    // The folder stands between the two files in the drop, so the check of TWO.EDD also shows that
    // a refused folder does not stop the files after it.
    QDir().mkpath(dir + "/folder");
    Editor e;
    QVERIFY(Drop(e, {dir + "/one.bin", dir + "/folder", dir + "/two.edd"}));
    // Sizes are shown in whole kilobytes rounded up, so 100 and 300 bytes both read 1K.
    QCOMPARE(e.Cell(0, 0), QString("0 ONE     BIN   1K"));
    QCOMPARE(e.Cell(0, 1), QString("0 TWO     EDD   1K"));
    // The folder message is what remains in the status line, although two.edd was added after the
    // folder was met.
    QCOMPARE(e.Status(), QString("Папки не добавляются."));
    QCOMPARE(e.Status_colour(), Red);
    QVERIFY(e.query.Used_up());
    // Folders alone: only the text.
    Editor folders;
    QVERIFY(Drop(folders, {dir + "/folder"}));
    QCOMPARE(folders.Status(), QString("Папки не добавляются."));
    QCOMPARE(folders.Cell(0, 0), QString("нет файлов"));
  }

  // One report for several files: the count, or the failure that left a file out.
  void Several_dropped_files_are_reported_once() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/big.bin", kd::test::Pattern(240 * 1024));  // more than the disk holds
    Write_bytes(dir + "/one.bin", kd::test::Pattern(100));
    Write_bytes(dir + "/two.bin", kd::test::Pattern(100));
    Editor e;
    QVERIFY(Drop(e, {dir + "/one.bin", dir + "/two.bin"}));
    QCOMPARE(e.Status(), QString("Добавлено файлов: 2."));
    QCOMPARE(e.Status_colour(), Green);
    Editor full;
    QVERIFY(Drop(full, {dir + "/big.bin", dir + "/one.bin"}));
    QCOMPARE(full.Status(), QString("Нет свободного места!"));
    QCOMPARE(full.Status_colour(), Red);
    QCOMPARE(full.Cell(0, 0), QString("0 ONE     BIN   1K"));  // the rest still added
  }

  void A_cancelled_dialog_stops_the_remaining_files() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/readme.txt", kd::test::Pattern(100));
    Write_bytes(dir + "/next.bin", kd::test::Pattern(100));
    Editor e;
    e.Load(One_file());
    // The scripted user answers one dialog. Were next.bin still processed after the cancel, it
    // would fill the second cell, which is checked to be empty below.
    e.query.modals = {[](QDialog&) { return 2; }};               // the rename dialog: Отмена
    QVERIFY(Drop(e, {dir + "/readme.txt", dir + "/next.bin"}));  // README.TXT is taken
    QCOMPARE(e.Status(), QString("Отмена переименования файла."));
    QVERIFY(e.Cell(0, 1).isEmpty());
    QVERIFY(e.query.Used_up());
  }

  void No_drop_while_a_long_loop_runs() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/big.bin", kd::test::Pattern(100000));
    Editor e;
    e.query.open_files = {dir + "/big.bin"};
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir + "/big.bin")});
    // Starts as true so that the test cannot pass by accident: if the add never let events
    // through, the timer would not fire in time and the check after trigger() would fail.
    bool accepted_while_adding = true;
    // Runs while the add copies the file and lets events through.
    QTimer::singleShot(0, &e.form, [&] {
      QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(Grid_viewport(e), &enter);
      accepted_while_adding = enter.isAccepted();
    });
    // trigger() returns after the whole add is done, so the zero timer set above can fire only
    // from inside it. The lambda holds references to locals, which are still alive then.
    e.Action("FileAddItem")->trigger();
    QVERIFY(!accepted_while_adding);
    QCOMPARE(e.Status(), QString("Файл добавлен в образ КД."));
    // The same data is accepted once the add is over, which shows that the earlier refusal came
    // from the running loop and not from what was dragged.
    QDragEnterEvent after(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Grid_viewport(e), &after);
    QVERIFY(after.isAccepted());
  }

  void A_single_image_dropped_opens_after_the_discard_question_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("yes");
    // With an unchanged image no question is expected, so the value of "yes" in this row plays no
    // part.
    QTest::newRow("unchanged image") << false << false;
    QTest::newRow("changed, Yes") << true << true;
    QTest::newRow("changed, No") << true << false;
  }
  void A_single_image_dropped_opens_after_the_discard_question() {
    QFETCH(bool, changed);
    QFETCH(bool, yes);
    const QString dir = Temp_folder();
    Write_bytes(dir + "/GAME.EDD", One_file());
    Editor e;
    // The flag is set directly, without an edit, so the blank image stays blank and a refused drop
    // can still be recognised by "нет файлов".
    e.form.State().KD_changed = changed ? 1 : 0;
    // An answer is queued just for the changed image. A question about an unchanged one would find
    // no answer, and Used_up would report it.
    if (changed) e.query.yes_no = {yes};
    QVERIFY(Drop(e, {dir + "/GAME.EDD"}));
    const bool opened = !changed || yes;
    QCOMPARE(e.form.windowTitle(), opened ? QString("Вектор-06Ц - Сорвикс :GAME.EDD")
                                          : QString("Вектор-06Ц - Сорвикс"));
    QCOMPARE(e.Cell(0, 0).left(8), opened ? QString("0 README") : QString("нет файл"));
    QVERIFY(e.query.Used_up());
  }

  void Dragging_a_cell_out_offers_the_copied_file_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("drags");
    // Distances are in pixels. Qt's default distance for starting a drag is 10, so 40 lies well
    // beyond it and 1 well below. Row 5 is empty because the image holds a single file.
    QTest::newRow("left button, far") << int(Qt::LeftButton) << 40 << 0 << true;
    QTest::newRow("a plain click") << int(Qt::LeftButton) << 0 << 0 << false;
    QTest::newRow("a small move") << int(Qt::LeftButton) << 1 << 0 << false;
    QTest::newRow("right button") << int(Qt::RightButton) << 40 << 0 << false;
    QTest::newRow("an empty cell") << int(Qt::LeftButton) << 40 << 5 << false;
  }
  void Dragging_a_cell_out_offers_the_copied_file() {
    QFETCH(int, button);
    QFETCH(int, distance);
    QFETCH(int, row);
    QFETCH(bool, drags);
    Editor e;
    e.Load(One_file());
    e.form.show();
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    // The rectangle is in viewport coordinates, which is what Mouse expects.
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    const auto pressed = static_cast<Qt::MouseButton>(button);
    Mouse(e, QEvent::MouseButtonPress, at, pressed, pressed);
    Mouse(e, QEvent::MouseMove, at + QPoint(distance, 0), Qt::NoButton, pressed);
    Mouse(e, QEvent::MouseButtonRelease, at + QPoint(distance, 0), pressed, Qt::NoButton);
    // The scripted Drag_out records the URLs in place of a real drag, which would wait for a drop
    // target.
    QCOMPARE(e.query.dragged.size(), drags ? 1 : 0);
    // A left press makes even an empty cell current, so row 5 is expected in the last case
    // although nothing is dragged from there.
    QCOMPARE(grid->currentRow(), pressed == Qt::LeftButton ? row : 0);
    if (!drags) return;
    const QString file = e.query.dragged[0].toLocalFile();
    QCOMPARE(QFileInfo(file).fileName(), QString("README.TXT"));
    // The dragged file must hold the same bytes as copying entry 0 out would give, and the next
    // check keeps it out of the folder the program was started from.
    QCOMPARE(Read_bytes(file), *kd::test::Copy_out_bytes(e.form.State(), 0));
    QVERIFY(!file.startsWith(QDir::currentPath()));
  }
};

// Supplies main() with a QApplication. The .moc include that follows is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(Desktop_app_test)
#include "desktop_app_test.moc"
