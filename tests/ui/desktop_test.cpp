// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on a Linux desktop: the keyboard, labels that show their text whole, and the
// questions that protect host files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QtTest>

#include "kd/image_file.h"
#include "kd/rename_input.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"

namespace {

// Sends real key events to the main window and the rename dialog, then runs the save and copy-out
// commands against host files in different states, and lastly measures the labels. Two_files gives
// an image with README.TXT in the first cell and GAME.COM in the second, which the tests rely on
// when they select a row. The keyboard tests must call Activate first, because focus is reported
// only for an active window. Dialog answers are queued before the command that asks for them,
// since a command runs to its end inside trigger() or click().
std::vector<uint8_t> Two_files() {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(3000));
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(5000, 2));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// Shows the window and waits until it has the keyboard.
void Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  // QVERIFY returns from this helper alone: after a failure the calling test is marked failed but
  // still runs on.
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Without an active window there is no focus widget. "none" then shows up in the comparison where
// a null pointer would crash.
QString Focus_name() {
  return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none";
}

// Object names in the order Tab is expected to visit them. The walk starts at the first entry, so
// that one must stay in front for the reversed order to come out right.
const QStringList Tab_order = {"ADD_to_EDD", "DEL_on_EDD", "TEST_KS", "Edit1",
                               "Edit2", "Tab_fn", "REN_File", "LOAD_of_EDD"};

}  // namespace

// Whether process pid waits for a file lock that another process holds.
bool Waits_for_a_lock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string waiter = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(waiter) != std::string::npos) return true;
  return false;
}

class Desktop_test : public QObject {
  Q_OBJECT

 private slots:
  void Tab_walks_the_whole_order_and_leaves_the_selection_alone_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Tab") << Qt::Key_Tab;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    QTest::newRow("Shift+Tab") << Qt::Key_Backtab;
  }
  void Tab_walks_the_whole_order_and_leaves_the_selection_alone() {
    QFETCH(Qt::Key, key);
    Editor e;
    e.Load(Two_files());
    Activate(e.form);
    e.Select(0, 1);
    e.Find<QWidget>("ADD_to_EDD")->setFocus();
    QStringList seen = {Focus_name()};
    for (int i = 0; i < Tab_order.size(); ++i) {
      // The key goes to whatever has the focus now, as it would from a real keyboard. Eight
      // presses from ADD_to_EDD give nine names, with the last one back at the start.
      QTest::keyClick(QApplication::focusWidget(), key);
      seen << Focus_name();
    }
    QStringList expected = Tab_order;
    // The first name stays in place and the rest are turned round: going back from ADD_to_EDD
    // comes LOAD_of_EDD, then REN_File, and DEL_on_EDD last before the start is reached again.
    if (key == Qt::Key_Backtab) std::reverse(expected.begin() + 1, expected.end());
    expected << "ADD_to_EDD";
    QCOMPARE(seen, expected);
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    // A Qt table by default uses Tab to step from cell to cell. The cell chosen before the walk
    // must still be current after the focus has passed through the grid.
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 0);
  }

  void Typed_letters_do_not_move_the_cell_and_arrows_do() {
    Editor e;
    e.Load(Two_files());
    Activate(e.form);
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    grid->setFocus();
    e.Select(0, 0);
    // Qt item views by default take typed letters as a search and jump to a match. The Down key
    // afterwards shows that keys do reach the grid, so the unmoved cell means something.
    QTest::keyClicks(grid, "GRN");
    QCOMPARE(grid->currentRow(), 0);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 1);
  }

  void Enter_presses_the_focused_button_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Enter;
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Space") << Qt::Key_Space;
  }
  void Enter_presses_the_focused_button() {
    QFETCH(Qt::Key, key);
    Editor e;
    e.Load(Two_files());
    Activate(e.form);
    e.Select(0, 1);
    auto* del = e.Find<QPushButton>("DEL_on_EDD");
    del->setFocus();
    // Answering No keeps GAME.COM in the image, so the rename below still has a file to work on.
    e.query.yes_no = {false};
    QTest::keyClick(del, key);
    if (key == Qt::Key_Space) QTest::keyRelease(del, key);
    QCOMPARE(e.query.asked, QStringList{"Удалить файл?|GAME    COM"});
    // The rename dialog: Enter on a focused button ends it with that button's result.
    for (const auto& [button, result] : {std::pair{"FN_NO", 2}, std::pair{"FN_OK", 1}}) {
      // The script runs inside the click on REN_File further down, when the window shows the
      // dialog. Its return value stands for what the dialog ended with, so result() is read after
      // the button was pressed.
      e.query.modals = {[button, key](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("FN_edit");
        QTest::keyClicks(edit, "X");  // enables FN_OK
        auto* target = d.findChild<QPushButton*>(button);
        target->setFocus();
        QTest::keyClick(target, key);
        if (key == Qt::Key_Space) QTest::keyRelease(target, key);
        return d.result();
      }};
      e.Find<QPushButton>("REN_File")->click();
      QCOMPARE(e.Status(), result == 1 ? QString("Переименование файла.")
                                       : QString("Отмена переименования файла."));
    }
  }

  void Tab_and_Delete_in_the_input_field_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    // Tab passes over disabled widgets. The name has not been changed, so FN_OK is off and the
    // focus lands on FN_NO.
    QTest::newRow("Tab moves on") << Qt::Key_Tab << "FILE.TXT"
                                  << "FN_NO";  // FN_OK is disabled
    QTest::newRow("Shift+Tab moves back") << Qt::Key_Backtab << "FILE.TXT"
                                          << "ComboBox1";
    QTest::newRow("Delete deletes") << Qt::Key_Delete << "ILE.TXT"
                                    << "FN_edit";
    QTest::newRow("Backspace at the start") << Qt::Key_Backspace << "FILE.TXT"
                                            << "FN_edit";
    // Enter does not close the dialog from this field but puts the letter A at the cursor, here in
    // front of FILE.
    QTest::newRow("Enter types A") << Qt::Key_Return << "AFILE.TXT"
                                   << "FN_edit";
  }
  void Tab_and_Delete_in_the_input_field() {
    QFETCH(Qt::Key, key);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    auto kd = kd::test::Blank_state();
    // The entry has to be set before the form is made and shown, since the rows expect the field
    // to begin as "FILE.TXT".
    kd->Cur_entry() = kd::test::Key(0, "FILE", "TXT");
    TForm1 form(*kd, nullptr);
    Activate(form);
    auto* edit = form.findChild<QLineEdit*>("FN_edit");
    // The rows depend on the cursor being at the start: there Delete takes the F, and Backspace
    // has nothing to remove.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, key);
    QCOMPARE(edit->text(), text);
    QCOMPARE(Focus_name(), focus);
  }

  void Pasted_text_is_filtered_and_rebuilds_the_name() {
    auto kd = kd::test::Blank_state();
    kd->Cur_entry() = kd::test::Key(0, "FILE", "TXT");
    TForm1 form(*kd, nullptr);
    Activate(form);
    auto* edit = form.findChild<QLineEdit*>("FN_edit");
    edit->selectAll();
    QApplication::clipboard()->setText("new-file.c");
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);  // Ctrl+V types "A", as Ctrl+letters do
    // Letters are raised to capitals and the hyphen becomes A, so "new-file.c" gives NEWAFILE.C.
    // The panel below shows the same name without its dot: eight characters, then C padded to
    // three.
    QCOMPARE(edit->text(), QString("NEWAFILE.C"));
    QCOMPARE(form.findChild<QLineEdit*>("FN_end")->text(), QString("0 NEWAFILEC  "));
    QVERIFY(form.findChild<QPushButton*>("FN_OK")->isEnabled());
    // The entry itself follows the field while the dialog is still open, before any button is
    // pressed.
    QCOMPARE(kd::Input_text(kd->Cur_entry()), std::string("NEWAFILE.C"));
    // A change the person makes in the middle filters only what came in.
    edit->setCursorPosition(3);
    edit->insert("x y");  // as the field's pop-up menu or a drop would
    // QLineEdit emits textEdited just for a person's edits and not for insert(), so the test sends
    // it. "x y" goes in at position 3 and becomes XAY, while the text around it stays.
    emit edit->textEdited(edit->text());
    QCOMPARE(edit->text(), QString("NEWXAYAFILE.C"));
  }

  void Replacing_a_file_asks_first_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("yes");
    // Seven scenarios with both answers give fourteen rows.
    for (const char* scenario : {"save over another file", "own file changed elsewhere",
                                 "own file changed, same size and time",
                                 "own file replaced by another program", "save as, then the old file",
                                 "after New", "copy out over a file"}) {
      QTest::newRow(qPrintable(QString(scenario) + ", Yes")) << QString(scenario) << true;
      QTest::newRow(qPrintable(QString(scenario) + ", No")) << QString(scenario) << false;
    }
  }
  // The scenarios share one course: open a.edd, let the branch prepare the disk and set the
  // target, its old bytes, the expected question and the command, then run that command once. On
  // No the target must still hold the old bytes.
  void Replacing_a_file_asks_first() {
    QFETCH(QString, scenario);
    QFETCH(bool, yes);
    const QString dir = Temp_folder();
    const QString own = dir + "/a.edd";
    const auto image = Two_files();
    Write_bytes(own, image);
    Editor e;
    e.query.open_files = {own};
    e.Action("FileOpen1")->trigger();
    QString target = dir + "/other.edd";
    std::vector<uint8_t> old = {1, 2, 3};
    QString question = "Файл other.edd уже есть. Заменить?";
    QString command = "FileSave1";
    if (scenario == "save over another file") {
      Write_bytes(target, old);
    } else if (scenario.startsWith("own file changed")) {
      target = own;
      old = image;
      // One flipped bit keeps the length at 256K, so the size cannot give the change away.
      old[0] ^= 1;  // another program's change
      // The times are read before the rewrite, so that utimensat can put them back. A check by
      // size and modification time alone would then miss the other program's change.
      struct stat before;
      stat(QFile::encodeName(own).constData(), &before);
      Write_bytes(own, old);
      if (scenario.contains("same size and time")) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        utimensat(AT_FDCWD, QFile::encodeName(own).constData(), times, 0);
      }
      question = "Файл a.edd изменен другой программой. Заменить?";
    } else if (scenario == "own file replaced by another program") {
      target = own;  // as kdtool writes it: a new file renamed over the old one
      old = image;
      old[0] ^= 1;
      Write_bytes(dir + "/new.edd", old);
      // The rename puts a different file under the old name, where the branch above rewrites the
      // file in place.
      QVERIFY(std::rename(QFile::encodeName(dir + "/new.edd").constData(),
                          QFile::encodeName(own).constData()) == 0);
      question = "Файл a.edd изменен другой программой. Заменить?";
    } else if (scenario == "save as, then the old file") {
      // other.edd does not exist yet, so this first save must ask nothing. Afterwards a.edd counts
      // as a foreign file, and the question is that it already exists, not that it was changed.
      e.query.save_files = {target};
      e.Action("FileSave1")->trigger();  // other.edd is the image's file now
      target = own;
      old = image;
      question = "Файл a.edd уже есть. Заменить?";
    } else if (scenario == "after New") {
      // After New the image has no file of its own, so saving over a.edd asks as for any existing
      // file.
      e.Action("FileNew1")->trigger();
      target = own;
      old = image;
      question = "Файл a.edd уже есть. Заменить?";
    } else {
      command = "FileCopyItem";
      target = dir + "/out.bin";
      Write_bytes(target, old);
      question = "Файл out.bin уже есть. Заменить?";
      e.Select(0, 0);
      // A marker text: a refused copy-out must leave the status line as it was, and "before" makes
      // that visible.
      e.Find<QLabel>("StatusPanel1")->setText("before");
    }
    // Set after the branches, because "save as, then the old file" has already used up an answer
    // of its own.
    e.query.save_files = {target};
    e.query.yes_no = {yes};
    e.Action(qPrintable(command))->trigger();
    // The question must come exactly once, and in the kind of box whose default answer is No, so a
    // hasty Enter does not replace a file.
    QCOMPARE(e.query.asked_no_default, QStringList{"Замена файла|" + question});
    QVERIFY(e.query.Used_up());
    const auto now = Read_bytes(target);
    const QString short_name = target.mid(target.lastIndexOf('/') + 1);
    if (!yes) {
      QCOMPARE(now, old);
      // The commands differ on refusal: a save reports the cancel in red, while a copy-out changes
      // neither the text nor the colour.
      QCOMPARE(e.Status(), command == "FileSave1" ? QString("Файл НЕ Записан! - Отмена записи.")
                                                  : QString("before"));
      QCOMPARE(e.Status_colour(), command == "FileSave1" ? Red : Green);
    } else {
      // A save writes the whole 256K image. The copied README has 3000 bytes and comes out as
      // 3072, rounded up to three full kilobytes.
      QCOMPARE(now.size(), command == "FileSave1" ? size_t(262144) : size_t(3072));
      QCOMPARE(e.Status(), "Файл " + short_name + " Записан.");
      QCOMPARE(e.Status_colour(), Green);
    }
  }

  // Another program (as kdtool does) holds the writer lock when Save is pressed, and puts its
  // change in place only once Save waits for that lock: Save must see the change and ask.
  void Save_judges_the_file_under_the_writer_lock() {
    const QString dir = Temp_folder();
    const QString own = dir + "/a.edd";
    const auto image = Two_files();
    Write_bytes(own, image);
    Editor e;
    e.query.open_files = {own};
    e.Action("FileOpen1")->trigger();
    auto changed = image;
    changed[1] ^= 1;
    int locked[2];
    QVERIFY(pipe(locked) == 0);
    const pid_t writer = fork();
    if (writer == 0) {
      const kd::Image_lock lock(QFile::encodeName(own).toStdString());
      if (write(locked[1], "L", 1) != 1) _exit(2);
      for (int tries = 0; tries < 1000 && !Waits_for_a_lock(getppid()); ++tries) usleep(10000);
      kd::Save_image_file(QFile::encodeName(own).toStdString(), changed);
      _exit(0);
    }
    char c;
    QCOMPARE(read(locked[0], &c, 1), 1);
    e.query.save_files = {own};
    e.query.yes_no = {false};
    e.Action("FileSave1")->trigger();
    int status = 0;
    waitpid(writer, &status, 0);
    QCOMPARE(status, 0);
    QCOMPARE(e.query.asked_no_default, QStringList{"Замена файла|Файл a.edd изменен другой программой. Заменить?"});
    QCOMPARE(Read_bytes(own), changed);  // the other program's change is kept
    ::close(locked[0]);
    ::close(locked[1]);
  }

  // A floppy is judged as the floppy it is: saved onto itself, nothing changed it.
  void A_floppy_saved_onto_itself_asks_nothing() {
    const QString path = Temp_folder() + "/f.fdd";
    auto floppy = kd::test::Blank_state(kd::Floppy_80);
    Write_bytes(path, {floppy->KD_image.begin(), floppy->KD_image.end()});
    Editor e;
    e.query.open_files = {path};
    e.Action("FileOpen1")->trigger();
    for (int save = 0; save < 2; ++save) {
      e.query.save_files = {path};
      e.Action("FileSave1")->trigger();
      QCOMPARE(e.query.asked_no_default, QStringList{});
      QCOMPARE(e.Status(), QString("Файл f.fdd Записан."));
    }
    QVERIFY(e.query.Used_up());
  }

  void Every_label_shows_its_text_whole_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "form";
    QTest::newRow("rename dialog") << "form1";
    QTest::newRow("about box") << "about";
  }
  void Every_label_shows_its_text_whole() {
    QFETCH(QString, window);
    Editor e;
    // The casts give the three branches one common type, which the conditional operator needs.
    QWidget* w = window == "form"    ? static_cast<QWidget*>(&e.form)
                 : window == "form1" ? static_cast<QWidget*>(&e.form.Form1())
                                     : static_cast<QWidget*>(&e.form.About_box());
    w->show();
    for (const QLabel* label : w->findChildren<QLabel*>()) {
      // An empty label has nothing to cut off.
      if (label->text().isEmpty()) continue;
      QVERIFY2(Fits(label), qPrintable(label->objectName() + ": " + label->text()));
    }
    auto* combo = e.form.Form1().findChild<QComboBox*>("ComboBox1");
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // Asks the style for the part of the box left for text, without the arrow, since the width of
    // the whole widget would hide a cut-off letter.
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The style draws the text a few pixels in from the field's edges.
    QVERIFY(field.width() >= combo->fontMetrics().horizontalAdvance("F") + 4);
    QCOMPARE(e.Find<QLabel>("Label5")->pos(), QPoint(656, 296));  // positions stay
  }
};

QTEST_MAIN(Desktop_test)
#include "desktop_test.moc"
