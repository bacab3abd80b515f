// SPDX-License-Identifier: GPL-3.0-or-later
// "Просмотр": the text and bytes of a file in both code pages, and a viewer that never
// shows bytes that are gone.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"
#include "ui/viewer.h"

namespace {

// T.TXT: CR LF, a lone LF, a lone CR, a control byte, bytes above 0x7F, ^Z and more after it;
// then B.BIN of two blocks.
std::vector<uint8_t> Image() {
  auto kd = kd::test::Blank_state();
  const std::string text = "HI\r\nLF\nCR\rX\x01\xC0\xE0\x61\x1A" "AFTER";
  kd::test::Add_bytes(*kd, "T", "TXT", {text.begin(), text.end()});
  kd::test::Add_bytes(*kd, "B", "BIN", kd::test::Pattern(1500));
  kd::KS_kd(*kd);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

QList<Viewer*> Open_viewers(Editor& e) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<Viewer*> open;
  for (Viewer* v : e.form.findChildren<Viewer*>())
    if (v->isVisible()) open << v;
  return open;
}

QString Text_of(Viewer* v, const char* name) { return v->findChild<QPlainTextEdit*>(name)->toPlainText(); }

}  // namespace

class Viewer_test : public QObject {
  Q_OBJECT

 private slots:
  void Text_and_bytes_in_both_code_pages() {
    Editor e;
    e.form.show();
    e.Load(Image());
    e.form.findChild<Dir_grid*>("Tab_fn")->Select_only(0);
    e.Action("FileViewItem")->trigger();
    QCOMPARE(e.Action("FileViewItem")->shortcut(), QKeySequence(Qt::Key_F3));
    const auto viewers = Open_viewers(e);
    QCOMPARE(viewers.size(), 1);
    Viewer* v = viewers[0];
    QCOMPARE(v->windowTitle(), QString("Просмотр: T.TXT"));
    auto* tabs = v->findChild<QTabWidget*>("View_tabs");
    QCOMPARE(tabs->tabText(0), QString("Текст"));
    QCOMPARE(tabs->tabText(1), QString("Байты"));
    auto* page = v->findChild<QComboBox*>("Code_page_box");
    QCOMPARE(page->currentText(), QString("1251"));
    QCOMPARE(page->itemText(1), QString("КОИ-7"));
    QCOMPARE(Text_of(v, "View_text"), QString("HI\nLF\nCR\nX·Ааa"));
    const QStringList lines = Text_of(v, "View_bytes").split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 8);  // one record, 16 bytes a line
    QCOMPARE(lines[0], QString("00000  48 49 0D 0A 4C 46 0A 43 52 0D 58 01 C0 E0 61 1A  HI··LF·CR·X·Ааa·"));
    QCOMPARE(lines[1], QString("00010  41 46 54 45 52 00 00 00 00 00 00 00 00 00 00 00  AFTER···········"));
    QCOMPARE(v->findChild<QLabel*>("View_info")->text(), QString("Записей: 1 (128 байт), блоки: 2"));

    page->setCurrentIndex(1);  // KOI-7: bit 7 dropped, 0x60.. the Cyrillic capitals
    QCOMPARE(Text_of(v, "View_text"), QString("HI\nLF\nCR\nX·@ЮА"));
    QCOMPARE(Text_of(v, "View_bytes").split('\n')[0].right(16), QString("HI··LF·CR·X·@ЮА·"));
  }

  // F3 opens a file of code on Байты, a text on Текст: a tenth of control bytes at most
  // (CR, LF, TAB and FF aside), counted before ^Z and the zeros that fill the last record.
  void A_file_that_is_no_text_opens_on_its_bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tab");
    QTest::newRow("tabs, a form feed, ^Z") << QByteArray("A\tB\r\n\fC\r\n\x1A\x01\x01") << "Текст";
    QTest::newRow("no ^Z, zeros after") << QByteArray("HELLO\r\n") << "Текст";
    QTest::newRow("a tenth") << QByteArray("ABCDEFGHI\x01\x1A") << "Текст";
    QTest::newRow("more than a tenth") << QByteArray("ABCDEFGH\x01\x1A") << "Байты";
    QTest::newRow("8080 code") << QByteArray::fromHex("210001 0E09 CD0500 C9 3E41 1A 00 00") << "Байты";
    QTest::newRow("zeros inside") << QByteArray("AB").append(QByteArray(300, 0)).append("CD") << "Байты";
  }
  void A_file_that_is_no_text_opens_on_its_bytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tab);
    auto kd = kd::test::Blank_state();
    kd::test::Add_bytes(*kd, "F", "", {bytes.begin(), bytes.end()});
    Editor e;
    e.Load({kd->KD_image.begin(), kd->KD_image.end()});
    e.form.show();
    e.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    QTest::keyClick(&e.form, Qt::Key_F3);
    QCOMPARE(Open_viewers(e).size(), 1);
    auto* tabs = Open_viewers(e)[0]->findChild<QTabWidget*>("View_tabs");
    QCOMPARE(tabs->tabText(tabs->currentIndex()), tab);
  }

  void Opened_from_a_double_click_and_not_from_an_empty_cell() {
    Editor e;
    e.Load(Image());
    auto* grid = e.form.findChild<Dir_grid*>("Tab_fn");
    const auto double_click = [grid](int row, int column) {
      const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    double_click(1, 0);  // B.BIN
    QCOMPARE(Open_viewers(e).size(), 1);
    QCOMPARE(Open_viewers(e)[0]->findChild<QLabel*>("View_info")->text(),
             QString("Записей: 12 (1536 байт), блоки: 3, 4"));
    double_click(5, 2);  // an empty cell
    QCOMPARE(e.Status(), QString("Файл не выбран."));
    QCOMPARE(e.Status_colour(), Red);
    QCOMPARE(Open_viewers(e).size(), 1);
  }

  void A_viewer_closes_when_its_file_goes() {
    Editor e;
    e.Load(Image());
    auto* grid = e.form.findChild<Dir_grid*>("Tab_fn");
    const auto view = [&](int slot) {
      grid->Select_only(slot);
      e.Action("FileViewItem")->trigger();
    };
    view(0);
    view(1);
    QCOMPARE(Open_viewers(e).size(), 2);
    grid->Select_only(0);
    e.query.yes_no = {true};
    e.Find<QPushButton>("DEL_on_EDD")->click();  // T.TXT goes; B.BIN's viewer stays
    QCOMPARE(Open_viewers(e).size(), 1);
    QCOMPARE(Open_viewers(e)[0]->windowTitle(), QString("Просмотр: B.BIN"));
    e.Action("EditUndo")->trigger();
    view(0);
    QCOMPARE(Open_viewers(e).size(), 2);
    e.Action("EditRedo")->trigger();  // the delete again
    QCOMPARE(Open_viewers(e).size(), 1);
    e.query.yes_no = {true};
    e.Action("FileNew1")->trigger();
    QCOMPARE(Open_viewers(e).size(), 0);
    QVERIFY(e.query.Used_up());
  }
};

QTEST_MAIN(Viewer_test)
#include "viewer_test.moc"
