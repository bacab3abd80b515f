// SPDX-License-Identifier: GPL-3.0-or-later
// Several main windows in one program: each with its own image and history, a file open in
// one window only, the command line's images one window each, and Выход through them all.
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"
#include "support/ui_fixture.h"
#include "ui/file_clipboard.h"

namespace {

// Returns a copy, so bytes taken before a step can be compared with the image after it.
std::vector<uint8_t> Bytes_of(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }

// An image holding one file, NAME.BIN.
std::vector<uint8_t> Image_with(const std::string& name) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, name, "BIN", kd::test::Pattern(700));
  return Bytes_of(*kd);
}

// TSDIAppForm::Windows() lists the windows of the whole program. Taking out the Editor's own
// leaves the others in their order, which the command line test relies on for others[0] and
// others[1].
QList<TSDIAppForm*> Other_windows(Editor& e) {
  QList<TSDIAppForm*> others = TSDIAppForm::Windows();
  others.removeAll(&e.form);
  return others;
}

// Slots run down the columns, 16 to a column: slot 17 is row 1 of column 1.
QString Cell_of(TSDIAppForm* window, int slot) {
  return window->findChild<QTableWidget*>("Tab_fn")->item(slot % 16, slot / 16)->text();
}

// Files of users 0, 3 and 15: one of a few records, an empty one, one of two extents.
std::vector<uint8_t> Source_image() {
  auto kd = kd::test::Blank_state();
  // The sizes matter for the messages about room. A.BIN takes 6 records in 1 block, EMPTY.TXT an
  // entry without blocks, and BIG.DAT 157 records in 20 blocks, which is more than the 128 records
  // of one extent. Together that is 21 KB and 1 + 1 + 2 = 4 directory entries.
  kd::test::Add_bytes(*kd, "A", "BIN", kd::test::Pattern(700), 0);
  kd::test::Add_bytes(*kd, "EMPTY", "TXT", {}, 3);
  kd::test::Add_bytes(*kd, "BIG", "DAT", kd::test::Pattern(20000, 5), 15);
  kd::KS_kd(*kd);
  return Bytes_of(*kd);
}

// The source image, written into folder as s.edd, open in the first window.
void Open_source(Editor& e, const QString& folder) {
  Write_bytes(folder + "/s.edd", Source_image());
  // The path is queued first, because the Open command asks for a file name as soon as it is
  // triggered.
  e.query.open_files.push_back(folder + "/s.edd");
  e.Action("FileOpen1")->trigger();
}

// A window of its own showing the image written to path.
TSDIAppForm* Window_with(Editor& e, const QString& path, const std::vector<uint8_t>& image) {
  Write_bytes(path, image);
  // The new window puts its questions to the same e.query as the first one, so a test queues
  // answers there whichever window is going to ask.
  TSDIAppForm* window = e.form.Open_new_window();
  e.query.open_files.push_back(path);
  window->findChild<QAction*>("FileOpen1")->trigger();
  return window;
}

QString Status_of(TSDIAppForm* window) { return window->findChild<QLabel*>("StatusPanel1")->text(); }

// Every file of the first window onto the clipboard, through the keys.
void Copy_all_files(Editor& e) {
  e.form.show();  // only the active window takes its shortcuts
  e.form.activateWindow();
  // A failed QVERIFY returns from this helper and not from the test that called it; the test is
  // marked failed but runs on.
  QVERIFY(QTest::qWaitForWindowActive(&e.form));
  QTest::keyClick(e.Find<QTableWidget>("Tab_fn"), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&e.form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
}

}  // namespace

class Windows_test : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after each test, also after a failed one, when the test's Editor is already
  // destroyed. Windows opened during the test are on the heap with WA_DeleteOnClose set; any left
  // here would be counted among the windows of the next test.
  void cleanup() {
    for (TSDIAppForm* window : TSDIAppForm::Windows())
      if (window->testAttribute(Qt::WA_DeleteOnClose)) delete window;
  }

  void A_new_window_has_an_image_and_a_history_of_its_own() {
    Editor e;
    // A known place for the first window, since the position of the second is checked against it.
    e.form.move(100, 100);
    e.form.show();
    e.Load(Image_with("FIRST"));
    QCOMPARE(e.Action("FileNewWindow")->text(), QString("Новое окно"));
    QTest::keyClick(&e.form, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Other_windows(e).size(), 1);
    TSDIAppForm* second = Other_windows(e)[0];
    QCOMPARE(second->pos(), e.form.pos() + QPoint(30, 30));
    QCOMPARE(second->windowTitle(), QString("Вектор-06Ц - Сорвикс"));
    QCOMPARE(Cell_of(second, 0), QString("нет файлов"));
    // A change in the second window leaves the first one's bytes and history as they were.
    const auto first_bytes = Bytes_of(e.form.State());
    const QString host = Temp_folder() + "/NEW.TXT";
    Write_bytes(host, {'n', '\n'});
    e.query.open_files.push_back(host);
    second->findChild<QAction*>("FileAddItem")->trigger();
    QCOMPARE(Cell_of(second, 0).left(10), QString("0 NEW     "));
    QVERIFY(second->State().KD_changed);
    // The image, the changed mark and the undo history are checked one by one, because each could
    // be shared by mistake without the others.
    QCOMPARE(Bytes_of(e.form.State()), first_bytes);
    QVERIFY(!e.form.State().KD_changed);
    QVERIFY(!e.Action("EditUndo")->isEnabled());
    QVERIFY(second->findChild<QAction*>("EditUndo")->isEnabled());
    QVERIFY(e.query.Used_up());
  }

  void A_file_open_in_another_window_brings_that_window_forward() {
    Editor e;
    const QString folder = Temp_folder();
    const QString path = folder + "/shared.edd";
    Write_bytes(path, Image_with("SHARED"));
    QVERIFY(QFile::link(path, folder + "/link.edd"));  // the same file by another name
    e.form.show();
    e.query.open_files.push_back(path);
    e.Action("FileOpen1")->trigger();
    TSDIAppForm* second = e.form.Open_new_window();
    const QString host = folder + "/NEW.TXT";
    Write_bytes(host, {'n'});
    e.query.open_files.push_back(host);
    second->findChild<QAction*>("FileAddItem")->trigger();
    const auto second_bytes = Bytes_of(second->State());
    // Through Open, then dropped on the grid; the second window's change is not asked about.
    for (const QString& name : {path, folder + "/link.edd"}) {
      second->activateWindow();
      if (name == path) {
        e.query.open_files.push_back(name);
        second->findChild<QAction*>("FileOpen1")->trigger();
      } else {
        QVERIFY(Drop_on_grid(*second, {name}));
      }
      QTRY_COMPARE(QApplication::activeWindow(), &e.form);
      QCOMPARE(Bytes_of(second->State()), second_bytes);  // the second stays as it was
      QVERIFY(second->State().KD_changed);
      QCOMPARE(second->windowTitle(), QString("Вектор-06Ц - Сорвикс"));
      QCOMPARE(Cell_of(&e.form, 0).left(10), QString("0 SHARED  "));
    }
    QVERIFY(e.query.asked.isEmpty());
    QVERIFY(e.query.Used_up());
  }

  // Each further window with changes comes to the front and names its image in one question.
  void Exit_asks_each_window_with_changes_and_a_No_stops_it() {
    Editor e;
    e.Load(Image_with("A"));
    e.form.State().KD_changed = 1;
    QPointer<TSDIAppForm> second = Window_with(e, Temp_folder() + "/b.edd", Image_with("B"));
    second->State().KD_changed = 1;
    QPointer<TSDIAppForm> third = e.form.Open_new_window();  // a new image, changed
    third->State().KD_changed = 1;
    QPointer<TSDIAppForm> fourth = e.form.Open_new_window();  // nothing to lose
    e.form.show();
    e.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    e.query.yes_no = {true, true, false};  // exit: yes; b.edd's changes: go; the new one's: keep
    e.Action("FileExit1")->trigger();
    QVERIFY(!e.form.isVisible());
    QTRY_VERIFY(!second);  // closed, and so deleted
    QVERIFY(third->isVisible() && fourth->isVisible());  // not yet closed: still open
    QCOMPARE(e.query.asked, (QStringList{"Выйти из программы?|Образ КД изменен.",
                                         "Выход|Образ b.edd изменен. Выйти без сохранения?",
                                         "Выход|Новый образ изменен. Выйти без сохранения?"}));
    QTRY_COMPARE(QApplication::activeWindow(), third.data());  // in front while it asked
    QVERIFY(e.query.Used_up());
    e.query.yes_no = {true};  // again from the third window: the exit covers its changes
    third->findChild<QAction*>("FileExit1")->trigger();
    QTRY_VERIFY(!third && !fourth);
    QVERIFY(e.query.Used_up());
  }

  void Files_pasted_in_another_window_are_what_kdtool_cp_makes() {
    Editor e;
    const QString folder = Temp_folder();
    Open_source(e, folder);
    Copy_all_files(e);
    QCOMPARE(e.Status(), QString("Файлов в буфере: 3."));
    auto target = kd::test::Blank_state();
    // A file that is there already, so the paste has to find free entries and blocks behind it and
    // must leave it alone.
    kd::test::Add_bytes(*target, "KEEP", "COM", kd::test::Pattern(300, 9));
    kd::KS_kd(*target);
    TSDIAppForm* second = Window_with(e, folder + "/d.edd", Bytes_of(*target));
    second->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second));
    QTest::keyClick(second, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Status_of(second), QString("Вставлено файлов: 3."));
    // kdtool gets the same starting image in a file of its own. The pattern *:*.* takes the files
    // of all users, as Ctrl+A did in the window.
    Write_bytes(folder + "/cp.edd", Bytes_of(*target));
    const auto cp = kd::test::Run_kdtool({"cp", (folder + "/s.edd").toStdString(), "*:*.*",
                                          (folder + "/cp.edd").toStdString()});
    QCOMPARE(cp.status, 0);
    QCOMPARE(Bytes_of(second->State()), Read_bytes(folder + "/cp.edd"));
    // KEEP.COM has cell 0, so the first pasted file comes next.
    QCOMPARE(Cell_of(second, 1).left(13), QString("0 A       BIN"));
    // One undo takes the whole paste away.
    QTest::keyClick(second, Qt::Key_Z, Qt::ControlModifier);
    // Three files came in but the history has one step, named by their number; its undo must
    // restore the target's bytes exactly.
    QCOMPARE(Status_of(second), QString("Отменено: вставка 3 файлов"));
    QCOMPARE(Bytes_of(second->State()), Bytes_of(*target));
    QVERIFY(e.query.Used_up());
  }

  void Each_replace_answer_and_too_little_room_data() {
    QTest::addColumn<QList<int>>("answers");  // Replace_answer values, in the order asked
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("files");  // of the target afterwards
    using A = Replace_answer;
    // A.BIN is asked about first, then EMPTY.TXT. BIG.DAT is not on the target, so it is copied
    // without a question in each row and the count is the replaced files plus one: yes, then no
    // gives A.BIN and BIG.DAT, 2. The F before BIG is user 15 as a hex digit.
    QTest::newRow("yes, then no") << QList<int>{int(A::Yes), int(A::No)} << "Вставлено файлов: 2."
                                  << QStringList{"0 A", "3 EMPTY", "F BIG"};
    QTest::newRow("no to all") << QList<int>{int(A::No_to_all)} << "Вставлено файлов: 1."
                               << QStringList{"0 A", "3 EMPTY", "F BIG"};
    QTest::newRow("yes to all") << QList<int>{int(A::Yes_to_all)} << "Вставлено файлов: 3."
                                << QStringList{"0 A", "3 EMPTY", "F BIG"};
  }
  void Each_replace_answer_and_too_little_room() {
    QFETCH(QList<int>, answers);
    QFETCH(QString, status);
    QFETCH(QStringList, files);
    Editor e;
    const QString folder = Temp_folder();
    Open_source(e, folder);
    Copy_all_files(e);
    auto target = kd::test::Blank_state();  // 0:A.BIN and 3:EMPTY.TXT there already
    kd::test::Add_bytes(*target, "A", "BIN", kd::test::Pattern(50, 1), 0);
    kd::test::Add_bytes(*target, "EMPTY", "TXT", kd::test::Pattern(10, 2), 3);
    kd::KS_kd(*target);
    TSDIAppForm* second = Window_with(e, folder + "/d.edd", Bytes_of(*target));
    // Queued after the second window is set up; the paste takes them one for each file that is
    // already there.
    for (int answer : answers) e.query.replace_answers.push_back(Replace_answer(answer));
    second->findChild<QAction*>("EditPasteFiles")->trigger();
    QCOMPARE(Status_of(second), status);
    QCOMPARE(e.query.asked_replace.first(), QString("Замена файла|Файл 0:A.BIN уже есть на образе. Заменить?"));
    const bool a_replaced = answers[0] == int(Replace_answer::Yes) || answers[0] == int(Replace_answer::Yes_to_all);
    // With a single answer, value() falls back to that answer, so an answer for all counts for
    // EMPTY.TXT too. With Yes, No it takes the No, and EMPTY.TXT is kept.
    const bool empty_replaced = answers.value(1, answers[0]) == int(Replace_answer::Yes) ||
                                answers[0] == int(Replace_answer::Yes_to_all);
    kd::KD_state& kd = second->State();
    const int a = kd::Listed_slot(kd, kd::test::Key(0, "A", "BIN"));
    const int empty = kd::Listed_slot(kd, kd::test::Key(3, "EMPTY", "TXT"));
    // The sizes tell whose file it is: the source's A.BIN has 700 bytes, 6 records or 768 bytes,
    // and the target's 50 bytes fill one record of 128.
    QCOMPARE(kd::File_bytes_of(kd, a).size(), a_replaced ? 768u : 128u);
    // Here the replacement is the empty file, so a replaced EMPTY.TXT has no bytes and a kept one
    // has its record of 128.
    QCOMPARE(kd::File_bytes_of(kd, empty).size(), empty_replaced ? 0u : 128u);
    for (int l = 0; l < files.size(); ++l) QVERIFY(Cell_of(second, l).startsWith(files[l]));
    QVERIFY(e.query.Used_up());
  }

  void Too_little_room_adds_nothing() {
    Editor e;
    const QString folder = Temp_folder();
    Open_source(e, folder);
    Copy_all_files(e);
    auto full = kd::test::Blank_state();  // 230 K taken of 234
    kd::test::Add_bytes(*full, "FILL", "BIN", kd::test::Pattern(230 * 1024, 3));
    kd::KS_kd(*full);
    TSDIAppForm* second = Window_with(e, folder + "/full.edd", Bytes_of(*full));
    second->findChild<QAction*>("EditPasteFiles")->trigger();
    // 1 block for A.BIN, none for EMPTY.TXT and 20 for BIG.DAT make 21. A.BIN alone would fit into
    // the 4 that are free, but the paste is refused as a whole.
    QCOMPARE(Status_of(second), QString("Не хватает места: нужно 21 K, свободно 4 K."));
    QCOMPARE(Bytes_of(second->State()), Bytes_of(*full));
    auto crowded = kd::test::Blank_state();  // 62 of 64 entries taken
    // Files of one byte use up entries quickly and blocks slowly: 62 blocks leave 172 KB free, so
    // the directory is the one thing that runs short.
    for (int i = 0; i < 62; ++i) kd::test::Add_bytes(*crowded, "F" + std::to_string(i), "", {1});
    kd::KS_kd(*crowded);
    TSDIAppForm* third = Window_with(e, folder + "/crowded.edd", Bytes_of(*crowded));
    third->findChild<QAction*>("EditPasteFiles")->trigger();
    // BIG.DAT needs two entries for its two extents, so three files need 4.
    QCOMPARE(Status_of(third), QString("Не хватает записей каталога: нужно 4, свободно 2."));
    QCOMPARE(Bytes_of(third->State()), Bytes_of(*crowded));
    // A refused paste must not leave a step in the history.
    QVERIFY(!third->findChild<QAction*>("EditUndo")->isEnabled());
    QVERIFY(e.query.Used_up());
  }

  void A_drag_onto_another_window_copies_exactly_and_onto_its_own_does_nothing() {
    Editor e;
    const QString folder = Temp_folder();
    Open_source(e, folder);
    TSDIAppForm* second = Window_with(e, folder + "/d.edd", Bytes_of(*kd::test::Blank_state()));
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    const QPoint big = grid->visualRect(grid->model()->index(2, 0)).center();  // F:BIG.DAT
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, big);
    // The move is built by hand with the left button still down, 40 pixels from the press; that is
    // beyond Qt's default distance of 10 for starting a drag.
    QMouseEvent move(QEvent::MouseMove, big + QPoint(40, 0), grid->viewport()->mapToGlobal(big + QPoint(40, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    // The data of the drag is kept in e.query, and drop_on() below hands it to the grid of a
    // window.
    QVERIFY(e.query.last_drag);
    QCOMPARE(e.query.dragged.size(), 1);  // a file manager still gets a real file
    // Plays the target's side of a drag: the enter event must be accepted before a drop makes
    // sense, both go to the viewport, and processEvents() lets work posted by the drop finish
    // before the caller checks the result.
    const auto drop_on = [&](TSDIAppForm* window) {
      auto* viewport = window->findChild<QTableWidget*>("Tab_fn")->viewport();
      QDragEnterEvent enter({20, 20}, Qt::CopyAction, e.query.last_drag.get(), Qt::LeftButton, {});
      QCoreApplication::sendEvent(viewport, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(20, 20), Qt::CopyAction, e.query.last_drag.get(), Qt::LeftButton, {});
      QCoreApplication::sendEvent(viewport, &drop);
      QCoreApplication::processEvents();
    };
    const auto own = Bytes_of(e.form.State());
    // The window that started the drag accepts the enter event too, but the drop must not copy the
    // file onto itself.
    drop_on(&e.form);
    QCOMPARE(Bytes_of(e.form.State()), own);
    drop_on(second);
    QCOMPARE(Status_of(second), QString("Вставлено файлов: 1."));
    QCOMPARE(Cell_of(second, 0).left(10), QString("F BIG     "));
    // The file is at cell 0 of the second window and at cell 2 of the first; what counts is that
    // both give the same bytes.
    QCOMPARE(*kd::test::Copy_out_bytes(second->State(), 0), *kd::test::Copy_out_bytes(e.form.State(), 2));
    QVERIFY(e.query.Used_up());
  }

  void Ctrl_V_in_the_rename_dialog_stays_the_fields_own() {
    Editor e;
    e.form.show();
    e.Load(Image_with("OLD"));
    e.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    QTest::keyClick(&e.form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // files...
    // The clipboard needs both kinds of data at once, so that either kind of paste would have
    // something to do and the wrong one would show. data() returns the bytes by value, so they
    // outlast the old clipboard contents, and setMimeData() takes ownership of the new object.
    auto* files_and_text = new QMimeData;
    files_and_text->setData(Copies_format, QApplication::clipboard()->mimeData()->data(Copies_format));
    files_and_text->setText("NEW");  // ...and a text, on the clipboard
    QApplication::clipboard()->setMimeData(files_and_text);
    // This function is run for the dialog when the rename command opens it, and its return value
    // stands for the dialog's result. It has to show and activate the dialog itself, because key
    // presses meant for shortcuts depend on the active window.
    e.query.modals.push_back([](QDialog& d) {
      d.show();
      d.activateWindow();
      if (!QTest::qWaitForWindowActive(&d)) return -1;
      auto* edit = d.findChild<QLineEdit*>("FN_edit");
      edit->setFocus();
      edit->clear();
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);  // the field's, as before
      // Emptied again so that the new name comes from Shift+Insert alone; otherwise the text of
      // both pastes could end up in the field.
      edit->clear();
      QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);  // pastes the text
      QTest::mouseClick(d.findChild<QPushButton*>("FN_OK"), Qt::LeftButton);
      return d.result();
    });
    e.Select(0, 0);
    e.Action("FileRenItem")->trigger();
    QCOMPARE(e.Status(), QString("Переименование файла."));  // no paste of files meanwhile
    QCOMPARE(e.Cell(0, 0).left(10), QString("0 NEW     "));
    // A paste by the main window would have added a file here, beside the renamed one.
    QCOMPARE(e.Cell(0, 1), QString());
    QVERIFY(e.query.Used_up());
  }

  void Files_go_between_disks_of_one_file_and_host_files_paste_as_a_drop() {
    Editor e;
    const QString folder = Temp_folder();
    std::vector<uint8_t> two_disks = Source_image();
    const auto blank = Bytes_of(*kd::test::Blank_state());
    two_disks.insert(two_disks.end(), blank.begin(), blank.end());
    Write_bytes(folder + "/r.bin", two_disks);
    e.query.open_files.push_back(folder + "/r.bin");
    e.Action("FileOpen1")->trigger();
    Copy_all_files(e);
    auto* disks = e.Find<QComboBox>("Disk_box");
    QTest::keyClick(disks, Qt::Key_Down);  // disk 2, as the user chooses it
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс :r.bin, диск 2"));
    QTest::keyClick(&e.form, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.Status(), QString("Вставлено файлов: 3."));
    // The same files added to a blank disk as cp adds them.
    auto first = kd::test::Blank_state();
    std::copy(two_disks.begin(), two_disks.begin() + kd::Image_size, first->KD_image.begin());
    kd::Read_dir_kd(*first);
    std::vector<kd::File_copy> copies(3);
    for (int l = 0; l < 3; ++l) {
      std::copy_n(first->File_tab[l].begin(), kd::File_key_size, copies[l].key.begin());
      copies[l].records = kd::File_bytes_of(*first, l);
    }
    auto expected = kd::test::Blank_state();
    QCOMPARE(kd::Add_copies(*expected, copies), kd::Add_outcome::Ok);
    QCOMPARE(Bytes_of(e.form.State()), Bytes_of(*expected));
    // A file manager's copy on the clipboard: host files, added as a drop adds them.
    const QString host = folder + "/HOST.TXT";
    Write_bytes(host, {'h'});
    auto* from_file_manager = new QMimeData;
    from_file_manager->setUrls({QUrl::fromLocalFile(host)});
    QApplication::clipboard()->setMimeData(from_file_manager);
    QTest::keyClick(&e.form, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.Status(), QString("Файл добавлен в образ КД."));
    QCOMPARE(kd::Listed_slot(e.form.State(), kd::test::Key(0, "HOST", "TXT")) >= 0, true);
    // Several host files: one report of them all.
    QList<QUrl> three;
    for (const char* name : {"ONE.TXT", "TWO.TXT", "SIX.TXT"}) {
      Write_bytes(folder + "/" + name, {'x'});
      three << QUrl::fromLocalFile(folder + "/" + name);
    }
    from_file_manager = new QMimeData;
    from_file_manager->setUrls(three);
    QApplication::clipboard()->setMimeData(from_file_manager);
    QTest::keyClick(&e.form, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.Status(), QString("Добавлено файлов: 3."));
    QCOMPARE(kd::Listed_slot(e.form.State(), kd::test::Key(0, "SIX", "TXT")) >= 0, true);
    QVERIFY(e.query.Used_up());
  }

  void The_command_line_opens_each_image_in_a_window_of_its_own() {
    Editor e;
    const QString folder = Temp_folder();
    Write_bytes(folder + "/one.edd", Image_with("ONE"));
    Write_bytes(folder + "/two.edd", Image_with("TWO"));
    // The first item is the name of the program, as in argv, and is not opened as an image. The
    // last path names a file that was never written.
    Start_up(e, Parse_command_line({"kvasar", folder + "/one.edd", folder + "/two.edd",
                                    folder + "/missing.edd"}));
    const QList<TSDIAppForm*> others = Other_windows(e);
    // Three images need two more windows, since the first goes into the window that is already
    // there.
    QCOMPARE(others.size(), 2);
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс :one.edd"));
    QCOMPARE(others[0]->windowTitle(), QString("Вектор-06Ц - Сорвикс :two.edd"));
    QCOMPARE(Cell_of(others[0], 0).left(10), QString("0 TWO     "));
    QCOMPARE(others[0]->pos(), e.form.pos() + QPoint(30, 30));
    // Each new window is 30 pixels further right and down than the one before, so the third is at
    // 60.
    QCOMPARE(others[1]->pos(), e.form.pos() + QPoint(60, 60));
    // A path that cannot be opened still gets its window, and the failure is told there and not in
    // the first one.
    QCOMPARE(others[1]->findChild<QLabel*>("StatusPanel1")->text(), QString("Файл НЕ Открыт! - отмена."));
  }
};

QTEST_MAIN(Windows_test)
#include "windows_test.moc"
