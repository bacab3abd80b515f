// SPDX-License-Identifier: GPL-3.0-or-later
// Several main windows in one program: each with its own image and history, a file open in
// one window only, the command line's images one window each, and Выход through them all.
#include <QtTest>

#include "support/image_fixture.h"
#include "support/ui_fixture.h"

namespace {

std::vector<uint8_t> Bytes_of(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }

// An image holding one file, NAME.BIN.
std::vector<uint8_t> Image_with(const std::string& name) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, name, "BIN", kd::test::Pattern(700));
  return Bytes_of(*kd);
}

QList<TSDIAppForm*> Other_windows(Editor& e) {
  QList<TSDIAppForm*> others = TSDIAppForm::Windows();
  others.removeAll(&e.form);
  return others;
}

QString Cell_of(TSDIAppForm* window, int slot) {
  return window->findChild<QTableWidget*>("Tab_fn")->item(slot % 16, slot / 16)->text();
}

}  // namespace

class Windows_test : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    for (TSDIAppForm* window : TSDIAppForm::Windows())
      if (window->testAttribute(Qt::WA_DeleteOnClose)) delete window;
  }

  void A_new_window_has_an_image_and_a_history_of_its_own() {
    Editor e;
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
    for (const QString& name : {path, folder + "/link.edd"}) {
      e.query.yes_no.push_back(true);  // discard the second window's change: it is asked first
      e.query.open_files.push_back(name);
      second->activateWindow();
      second->findChild<QAction*>("FileOpen1")->trigger();
      QTRY_COMPARE(QApplication::activeWindow(), &e.form);
      QCOMPARE(Bytes_of(second->State()), second_bytes);  // the second stays as it was
      QVERIFY(second->State().KD_changed);
      QCOMPARE(second->windowTitle(), QString("Вектор-06Ц - Сорвикс"));
      QCOMPARE(Cell_of(&e.form, 0).left(10), QString("0 SHARED  "));
    }
    QVERIFY(e.query.Used_up());
  }

  void Exit_asks_each_window_with_changes_and_a_No_stops_it() {
    Editor e;
    e.Load(Image_with("A"));
    e.form.State().KD_changed = 1;
    TSDIAppForm* second = e.form.Open_new_window();
    second->State().KD_changed = 1;
    TSDIAppForm* third = e.form.Open_new_window();  // nothing to lose
    e.form.show();
    e.query.yes_no = {true, false};  // exit: yes; the second window's changes: keep them
    e.Action("FileExit1")->trigger();
    QVERIFY(!e.form.isVisible());
    QVERIFY(second->isVisible() && third->isVisible());  // not yet closed: still open
    QCOMPARE(e.query.asked, (QStringList{"Выйти из программы?|Образ КД изменен.",
                                         "Образ был изменен.|Продолжить?"}));
    QVERIFY(e.query.Used_up());
    QPointer<TSDIAppForm> closed_second = second, closed_third = third;
    e.query.yes_no = {true};  // again from the second window: the exit covers its changes
    second->findChild<QAction*>("FileExit1")->trigger();
    QTRY_VERIFY(!closed_second && !closed_third);  // closed, and so deleted
    QVERIFY(e.query.Used_up());
  }

  void The_command_line_opens_each_image_in_a_window_of_its_own() {
    Editor e;
    const QString folder = Temp_folder();
    Write_bytes(folder + "/one.edd", Image_with("ONE"));
    Write_bytes(folder + "/two.edd", Image_with("TWO"));
    Start_up(e, Parse_command_line({"kvasar", folder + "/one.edd", folder + "/two.edd",
                                    folder + "/missing.edd"}));
    const QList<TSDIAppForm*> others = Other_windows(e);
    QCOMPARE(others.size(), 2);
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс :one.edd"));
    QCOMPARE(others[0]->windowTitle(), QString("Вектор-06Ц - Сорвикс :two.edd"));
    QCOMPARE(Cell_of(others[0], 0).left(10), QString("0 TWO     "));
    QCOMPARE(others[0]->pos(), e.form.pos() + QPoint(30, 30));
    QCOMPARE(others[1]->pos(), e.form.pos() + QPoint(60, 60));
    QCOMPARE(others[1]->findChild<QLabel*>("StatusPanel1")->text(), QString("Файл НЕ Открыт! - отмена."));
  }
};

QTEST_MAIN(Windows_test)
#include "windows_test.moc"
