// SPDX-License-Identifier: GPL-3.0-or-later
// "Блок N: OWNER": opened from the disk map and the menu, bytes typed over and applied as one
// step that undoes, checksums recomputed or kept, and a floppy's system area read only.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/file_view.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/block_view.h"
#include "ui/dir_grid.h"
#include "ui/disk_map_window.h"

namespace {

// A.BIN of two blocks (2 and 3), every checksum right.
std::vector<uint8_t> Image() {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "A", "BIN", kd::test::Pattern(1500));
  kd::KS_kd(*kd);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

QPoint Centre_of(int block) {
  const int square = Block_squares::Square;
  return {(block % Block_squares::Per_row) * square + square / 2, (block / Block_squares::Per_row) * square + square / 2};
}

Block_squares* Open_map(Editor& e) {
  e.form.show();
  e.form.activateWindow();
  if (!QTest::qWaitForWindowActive(&e.form)) return nullptr;
  QTest::keyClick(&e.form, Qt::Key_F7);
  return e.form.findChild<Block_squares*>("Block_squares");
}

Block_view* View(Editor& e) {
  auto* view = e.form.findChild<Block_view*>("Block_view");
  return view && view->isVisible() ? view : nullptr;
}

uint8_t Image_byte(Editor& e, int block, int at) {
  return e.form.State().KD_image[e.form.State().layout->record_offset(block, at / kd::Record_size) + at % kd::Record_size];
}

QString Sum_cell(Block_view* v, int row, int column) {
  return v->findChild<QTableWidget*>("Block_checksums")->item(row, column)->text();
}

QString First_line(Block_view* v) { return v->findChild<QPlainTextEdit*>("Block_bytes")->toPlainText().section('\n', 0, 0); }

void Click(Block_view* v, const char* name) { QTest::mouseClick(v->findChild<QAbstractButton*>(name), Qt::LeftButton); }

}  // namespace

class Block_view_test : public QObject {
  Q_OBJECT

 private slots:
  void Opens_from_the_map_and_moves_between_blocks() {
    Editor e;
    e.Load(Image());
    Block_squares* squares = Open_map(e);
    QVERIFY(squares);
    QTest::mouseDClick(squares, Qt::LeftButton, {}, Centre_of(3));
    Block_view* v = View(e);
    QVERIFY(v);
    QCOMPARE(v->windowTitle(), QString("Блок 3: 0:A.BIN, записи 8-11"));
    QCOMPARE(v->findChild<QSpinBox*>("Block_number")->value(), 3);
    const std::vector<uint8_t> file = kd::test::Pattern(1500);
    const std::u32string bytes = kd::View_bytes(std::vector<uint8_t>(file.begin() + 1024, file.end()), kd::Code_page::Cp1251);
    QCOMPARE(v->findChild<QPlainTextEdit*>("Block_bytes")->toPlainText().left(72 * 8),
             QString::fromUcs4(bytes.data(), static_cast<qsizetype>(bytes.size())).left(72 * 8));
    auto* sums = v->findChild<QTableWidget*>("Block_checksums");
    QCOMPARE(sums->rowCount(), 8);
    QCOMPARE(Sum_cell(v, 0, 0), QString("24"));  // sector 3 * 8
    QCOMPARE(Sum_cell(v, 0, 3), QString());
    QCOMPARE(Sum_cell(v, 0, 1), Sum_cell(v, 0, 2) + " " + Sum_cell(v, 0, 2));

    Click(v, "File_start");
    QCOMPARE(v->Block(), 2);
    QVERIFY(!v->findChild<QPushButton*>("File_start")->isEnabled());  // the file's first block already
    Click(v, "Previous_block");
    Click(v, "Previous_block");
    QCOMPARE(v->windowTitle(), QString("Блок 0: каталог"));
    QVERIFY(!v->findChild<QPushButton*>("Previous_block")->isEnabled());
    Click(v, "Next_block");
    QCOMPARE(v->Block(), 1);
    auto* number = v->findChild<QSpinBox*>("Block_number");
    number->selectAll();
    QTest::keyClicks(number, "7");
    QCOMPARE(v->windowTitle(), QString("Блок 7: свободен"));

    // Enter on the chosen square, and the menu's Блоки… on the current file.
    v->close();
    QTest::mouseClick(squares, Qt::LeftButton, {}, Centre_of(2));
    QTest::keyClick(squares, Qt::Key_Return);
    QVERIFY(View(e));
    QCOMPARE(View(e)->Block(), 2);
    QCOMPARE(e.Action("BlocksItem")->text(), QString("Блоки…"));
    View(e)->close();
    e.form.findChild<Dir_grid*>("Tab_fn")->Select_only(0);
    e.Action("BlocksItem")->trigger();
    QCOMPARE(View(e)->Block(), 2);
  }

  // Hex digits typed over the bytes, Применить, one undo; then the same with the old sums kept.
  void Typed_bytes_apply_as_one_step_data() {
    QTest::addColumn<bool>("keep_sums");
    QTest::newRow("sums recomputed") << false;
    QTest::newRow("old sums kept") << true;
  }
  void Typed_bytes_apply_as_one_step() {
    QFETCH(bool, keep_sums);
    Editor e;
    e.Load(Image());
    const std::vector<uint8_t> before(e.form.State().KD_image.begin(), e.form.State().KD_image.end());
    Block_squares* squares = Open_map(e);
    QVERIFY(squares);
    QTest::mouseDClick(squares, Qt::LeftButton, {}, Centre_of(2));
    Block_view* v = View(e);
    QVERIFY(v);
    const uint8_t old_second = Image_byte(e, 2, 1);
    auto* bytes = v->findChild<QPlainTextEdit*>("Block_bytes");
    QTest::keyClicks(bytes, "abZ5");  // Z is no digit: the 5 goes on as the next byte's high digit
    QTest::keyClick(bytes, Qt::Key_Backspace);  // nothing is deleted
    QVERIFY(First_line(v).startsWith(QString("00000  AB %1").arg((old_second & 0x0F) | 0x50, 2, 16, QChar('0')).toUpper()));
    QCOMPARE(Image_byte(e, 2, 0), before[e.form.State().layout->record_offset(2, 0)]);  // not before Применить
    if (keep_sums) QTest::mouseClick(v->findChild<QCheckBox*>("Keep_checksums"), Qt::LeftButton);
    Click(v, "Apply_block");

    QCOMPARE(Image_byte(e, 2, 0), uint8_t{0xAB});
    QCOMPARE(e.Action("EditUndo")->isEnabled(), true);
    QCOMPARE(e.form.State().KD_changed, 1);
    const std::vector<int> wrong = kd::Wrong_sectors(e.form.State());
    QCOMPARE(wrong, keep_sums ? std::vector<int>{16} : std::vector<int>{});
    QCOMPARE(Sum_cell(v, 0, 3), keep_sums ? QString("неверна") : QString());
    QVERIFY(e.Cell(0, 0).contains("BIN"));  // the grid rescanned, still listing it

    e.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    QTest::keyClick(&e.form, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::equal(before.begin(), before.end(), e.form.State().KD_image.begin()));
    QCOMPARE(e.Status(), QString("Отменено: правка блока 2"));
  }

  void A_floppys_system_area_is_read_only() {
    Editor e;
    e.form.show();
    e.Action("FileNewFloppy80")->trigger();
    e.Action("BlocksItem")->trigger();
    Block_view* v = View(e);
    QVERIFY(v);
    auto* number = v->findChild<QSpinBox*>("Block_number");
    QCOMPARE(number->minimum(), -20);  // 40 K of system area, 2 K a block
    number->selectAll();
    QTest::keyClicks(number, "-20");
    QCOMPARE(v->windowTitle(), QString("Блок -20: системная область"));
    QVERIFY(!v->findChild<QTableWidget*>("Block_checksums")->isVisible());
    QTest::keyClicks(v->findChild<QPlainTextEdit*>("Block_bytes"), "00");
    QVERIFY(First_line(v).startsWith("00000  E5 E5"));
    QVERIFY(!v->findChild<QPushButton*>("Apply_block")->isEnabled());
  }
};

QTEST_MAIN(Block_view_test)
#include "block_view_test.moc"
