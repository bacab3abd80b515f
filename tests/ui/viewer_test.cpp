// SPDX-License-Identifier: GPL-3.0-or-later
// "Просмотр": the text and bytes of a file in both code pages, and a viewer that never
// shows bytes that are gone.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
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
  // The literal is split before AFTER because a hex escape takes as many hex digits as follow:
  // joined, \x1A would swallow the A and the F.
  const std::string text = "HI\r\nLF\nCR\rX\x01\xC0\xE0\x61\x1A" "AFTER";
  kd::test::Add_bytes(*kd, "T", "TXT", {text.begin(), text.end()});
  kd::test::Add_bytes(*kd, "B", "BIN", kd::test::Pattern(1500));
  kd::KS_kd(*kd);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

QList<Viewer*> Open_viewers(Editor& e) {
  // A closed viewer that is to be deleted later remains a child of the form until its
  // DeferredDelete event is handled, and no event loop runs between the steps of a test. The
  // events are sent here, and the visibility check then leaves out viewers that are closed but
  // still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<Viewer*> open;
  for (Viewer* v : e.form.findChildren<Viewer*>())
    if (v->isVisible()) open << v;
  return open;
}

QString Text_of(Viewer* v, const char* name) { return v->findChild<QPlainTextEdit*>(name)->toPlainText(); }

// The viewer of the image's first file, opened with F3.
Viewer* View_first(Editor& e, const std::vector<uint8_t>& image) {
  e.Load(image);
  e.form.show();
  e.form.activateWindow();
  if (!QTest::qWaitForWindowActive(&e.form)) return nullptr;
  e.form.findChild<Dir_grid*>("Tab_fn")->Select_only(0);
  QTest::keyClick(&e.form, Qt::Key_F3);
  const auto viewers = Open_viewers(e);
  return viewers.size() == 1 ? viewers[0] : nullptr;
}

void Click_tab(Viewer* v, int tab) {
  QTabBar* bar = v->findChild<QTabWidget*>("View_tabs")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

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
    // CR LF, a lone LF and a lone CR each give one line break, the control byte 0x01 shows as a
    // dot, and the text stops at 0x1A, so AFTER is absent.
    QCOMPARE(Text_of(v, "View_text"), QString("HI\nLF\nCR\nX·Ааa"));
    const QStringList lines = Text_of(v, "View_bytes").split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 8);  // one record, 16 bytes a line
    QCOMPARE(lines[0], QString("00000  48 49 0D 0A 4C 46 0A 43 52 0D 58 01 C0 E0 61 1A  HI··LF·CR·X·Ааa·"));
    // The byte view does not stop at 0x1A: it goes on to the end of the record, with the zeros
    // that fill it.
    QCOMPARE(lines[1], QString("00010  41 46 54 45 52 00 00 00 00 00 00 00 00 00 00 00  AFTER···········"));
    QCOMPARE(v->findChild<QLabel*>("View_info")->text(), QString("Записей: 1 (128 байт), блоки: 2"));

    page->setCurrentIndex(1);  // KOI-7: bit 7 dropped, 0x60.. the Cyrillic capitals
    // 0xC0 loses bit 7 and becomes 0x40, the @; 0xE0 becomes 0x60, Ю; 0x61 was a Latin a in 1251
    // and is А here.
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
      // An item view gets its mouse events through the viewport, and visualRect() is in the
      // viewport's coordinates.
      const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    double_click(1, 0);  // B.BIN
    QCOMPARE(Open_viewers(e).size(), 1);
    // 1500 bytes round up to 12 records, 1536 bytes, which need two blocks of 1 KB; T.TXT has
    // block 2.
    QCOMPARE(Open_viewers(e)[0]->findChild<QLabel*>("View_info")->text(),
             QString("Записей: 12 (1536 байт), блоки: 3, 4"));
    double_click(5, 2);  // an empty cell
    QCOMPARE(e.Status(), QString("Файл не выбран."));
    QCOMPARE(e.Status_colour(), Red);
    QCOMPARE(Open_viewers(e).size(), 1);
  }

  // A .COM's records as 8080 code from 0100h, then from the origin typed in.
  void The_8080_tab_disassembles_from_the_origin() {
    auto kd = kd::test::Blank_state();
    kd::test::Add_bytes(*kd, "HELLO", "COM", {0x0E, 0x09, 0xCD, 0x05, 0x00, 0xC3, 0x00, 0x01});
    Editor e;
    Viewer* v = View_first(e, {kd->KD_image.begin(), kd->KD_image.end()});
    QVERIFY(v);
    QCOMPARE(v->findChild<QTabWidget*>("View_tabs")->tabText(2), QString("8080"));
    Click_tab(v, 2);
    QStringList lines = Text_of(v, "View_8080").split('\n');
    QCOMPARE(lines[0], QString("L0100:"));  // the JMP's target
    QVERIFY(lines[1].startsWith("0100  0E 09") && lines[1].contains("MVI") && lines[1].contains("C,09h"));
    QVERIFY(lines[2].startsWith("0102  CD 05 00") && lines[2].contains("CALL") && lines[2].contains("0005h"));
    QVERIFY(lines[3].startsWith("0105  C3 00 01") && lines[3].contains("JMP") && lines[3].contains("0100h"));

    auto* origin = v->findChild<QLineEdit*>("Origin_edit");
    QCOMPARE(origin->text(), QString("0100"));
    origin->selectAll();
    QTest::keyClicks(origin, "8000");
    lines = Text_of(v, "View_8080").split('\n');
    QVERIFY(lines[0].startsWith("8000  0E 09"));  // 0100h is outside the file now: no label
    QVERIFY(lines[2].startsWith("8005  C3 00 01") && lines[2].contains("0100h"));
  }

  // Сохранить как показано… writes the shown tab as UTF-8; an existing file is replaced
  // only when the user says so.
  void Save_as_shown_writes_the_current_tab() {
    Editor e;
    Viewer* v = View_first(e, Image());
    QVERIFY(v);
    auto* save = v->findChild<QPushButton*>("Save_as_shown");
    QCOMPARE(save->text(), QString("Сохранить как показано…"));
    const QString folder = Temp_folder();
    const auto saved = [&](int tab, const QString& name) {
      Click_tab(v, tab);
      e.query.save_files = {folder + "/" + name};
      QTest::mouseClick(save, Qt::LeftButton);
      const std::vector<uint8_t> bytes = Read_bytes(folder + "/" + name);
      return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    };
    QCOMPARE(saved(0, "text"), QString("HI\nLF\nCR\nX·Ааa"));
    QCOMPARE(saved(1, "bytes").section('\n', 0, 0),
             QString("00000  48 49 0D 0A 4C 46 0A 43 52 0D 58 01 C0 E0 61 1A  HI··LF·CR·X·Ааa·"));
    QCOMPARE(saved(1, "bytes2").count('\n'), 8);  // every line ends
    QVERIFY(saved(2, "listing").startsWith("0100  48"));
    QCOMPARE(e.query.offered.filter("save|"),
             QStringList({"save|T.TXT.txt", "save|T.TXT.txt", "save|T.TXT.txt", "save|T.TXT.asm"}));

    e.query.yes_no = {false};
    Click_tab(v, 0);
    e.query.save_files = {folder + "/listing"};
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(e.query.asked.last(), QString("Замена файла|Файл listing уже есть. Заменить?"));
    QCOMPARE(Read_bytes(folder + "/listing").at(0), uint8_t{'0'});  // kept: the No above
    QVERIFY(e.query.Used_up());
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
    // The undo puts T.TXT back at cell 0, and a viewer is opened on it again so that the redo has
    // one to close.
    e.Action("EditUndo")->trigger();
    view(0);
    QCOMPARE(Open_viewers(e).size(), 2);
    e.Action("EditRedo")->trigger();  // the delete again
    QCOMPARE(Open_viewers(e).size(), 1);
    // The redone delete left the image changed, so New asks before it drops it. B.BIN's viewer
    // must go with the image.
    e.query.yes_no = {true};
    e.Action("FileNew1")->trigger();
    QCOMPARE(Open_viewers(e).size(), 0);
    QVERIFY(e.query.Used_up());
  }
};

QTEST_MAIN(Viewer_test)
#include "viewer_test.moc"
