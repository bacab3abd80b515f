// SPDX-License-Identifier: GPL-3.0-or-later
// "Карта диска": squares and colours from the widget's own state, tool tips, a click that
// selects in the grid, and a map that follows the window's image.
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include "kd/checksum.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/disk_map_window.h"

namespace {

std::vector<uint8_t> Bytes_of(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }

// The map window, opened with F7.
Disk_map_window* Open_map(Editor& e) {
  e.form.show();
  e.form.activateWindow();
  // Key presses reach a window's shortcuts only while it is active. If activation fails the result
  // is null, as it is when no map is found, so callers check the pointer before using it.
  if (!QTest::qWaitForWindowActive(&e.form)) return nullptr;
  QTest::keyClick(&e.form, Qt::Key_F7);
  return e.form.findChild<Disk_map_window*>("Disk_map");
}

// Blocks run left to right, then down. With 16 squares a row, each 16 pixels wide, block 18 is
// column 2 of row 1 and its centre is (40, 24).
QPoint Centre_of(int block) {
  const int square = Block_squares::Square;
  return {(block % Block_squares::Per_row) * square + square / 2, (block / Block_squares::Per_row) * square + square / 2};
}

// The colour a key's square shows at a point of its picture.
QRgb Key_colour(Disk_map_window* map, int entry, QPoint at = {8, 8}) {
  return map->findChildren<QLabel*>("Key_square")[entry]->pixmap().toImage().pixel(at);
}

void Click_row(Editor& e, int row) {
  auto* grid = e.Find<QTableWidget>("Tab_fn");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
}

QString Tip_shown(Block_squares& squares, int block) {
  // Sending the help event directly gives the tip at once, without a real pointer or the hover
  // delay. The event carries the position twice, in widget and in screen coordinates.
  QHelpEvent hover(QEvent::ToolTip, Centre_of(block), squares.mapToGlobal(Centre_of(block)));
  QCoreApplication::sendEvent(&squares, &hover);
  return QToolTip::text();
}

}  // namespace

class Disk_map_window_test : public QObject {
  Q_OBJECT

 private slots:
  void Squares_colours_and_tips_show_every_owner() {
    Editor e;
    e.Load(Bytes_of(*kd::test::Disk_with_every_owner(kd::Quasi_disk)));
    QCOMPARE(e.Action("DiskMapItem")->text(), QString("Карта диска"));
    Disk_map_window* map = Open_map(e);
    QVERIFY(map && map->isVisible());
    QCOMPARE(map->windowTitle(), QString("Карта диска: load.edd"));
    // 20 used and 214 free make 234, which is the 236 blocks less the 2 of the directory.
    QCOMPARE(map->findChild<QLabel*>("Map_legend")->text(),
             QString("Занято 20, свободно 214 блоков, участков свободного места: 3"));
    Block_squares& squares = map->Squares();
    // 236 blocks at 16 a row need 15 rows, the last one partly filled; one more pixel is added
    // each way.
    QCOMPARE(squares.size(), QSize(16 * 16 + 1, 15 * 16 + 1));  // 236 blocks, 16 a row
    // The three fixed colours are grey for the directory, white for a free block and black for a
    // block that two files claim, as the tips below confirm.
    QCOMPARE(squares.Fill(0), QColor(160, 160, 160));
    QCOMPARE(squares.Fill(19), QColor(Qt::white));
    QCOMPARE(squares.Fill(22), QColor(Qt::black));
    QCOMPARE(squares.Fill(2), squares.Fill(18));  // A.COM's two extents
    QVERIFY(squares.Fill(21) != squares.Fill(18));  // B.TXT, next to it in the listing
    QVERIFY(squares.Framed_red(21) && !squares.Framed_red(20));
    QCOMPARE(Tip_shown(squares, 0), QString("Блок 0: каталог"));
    QCOMPARE(Tip_shown(squares, 19), QString("Блок 19: свободен"));
    // A 1 K block holds 8 records of 128 bytes, hence records 0-7.
    QCOMPARE(Tip_shown(squares, 21), QString("Блок 21: 0:B.TXT, записи 0-7, неверная КС в секторах 170"));
    QCOMPARE(Tip_shown(squares, 22), QString("Блок 22: занят файлами 0:B.TXT, 0:C.TXT"));
    // An extent covers 128 records, so record 128 is the first of A.COM's second extent.
    QCOMPARE(Tip_shown(squares, 18), QString("Блок 18: 0:A.COM, записи 128-135"));

    // Selecting in the grid darkens the file's squares at once; a click on a square selects.
    const QColor b_before = squares.Fill(21);
    // Select takes the column first and then the row, so this is the second cell of the first
    // column, B.TXT.
    e.Select(0, 1);
    QCOMPARE(squares.Fill(21), b_before.darker(175));
    // Block 5 belongs to A.COM, so the click moves the selection to row 0 and B.TXT's square gets
    // its plain colour back.
    QTest::mouseClick(&squares, Qt::LeftButton, {}, Centre_of(5));
    QCOMPARE(e.Find<QTableWidget>("Tab_fn")->currentRow(), 0);
    QCOMPARE(squares.Fill(21), b_before);
  }

  // Each word of the key beside a square of the colour that the map's blocks of that kind
  // show; "выбран" in the shade of the file selected in the grid.
  void The_key_shows_the_maps_own_colours() {
    Editor e;
    e.Load(Bytes_of(*kd::test::Disk_with_every_owner(kd::Quasi_disk)));
    Disk_map_window* map = Open_map(e);
    QVERIFY(map);
    QStringList words;
    for (QLabel* label : map->findChildren<QLabel*>())
      if (label->objectName().isEmpty()) words << label->text();
    QCOMPARE(words, (QStringList{"каталог", "свободен", "занят дважды", "неверная КС", "выбран"}));
    Block_squares& squares = map->Squares();
    QCOMPARE(Key_colour(map, 0), squares.Fill(0).rgb());
    QCOMPARE(Key_colour(map, 1), squares.Fill(19).rgb());
    QCOMPARE(Key_colour(map, 2), squares.Fill(22).rgb());
    QCOMPARE(Key_colour(map, 3), QColor(Qt::white).rgb());
    const QImage drawn = squares.grab().toImage();  // block 21's frame, as the map draws it
    QCOMPARE(Key_colour(map, 3, {2, 8}), drawn.pixel(21 % 16 * 16 + 2, 21 / 16 * 16 + 8));
    QCOMPARE(Key_colour(map, 3, {2, 8}), QColor(Qt::red).rgb());
    Click_row(e, 0);  // A.COM
    const QRgb a_selected = squares.Fill(2).rgb();
    QCOMPARE(Key_colour(map, 4), a_selected);
    Click_row(e, 1);  // B.TXT
    QCOMPARE(Key_colour(map, 4), squares.Fill(21).rgb());
    QVERIFY(Key_colour(map, 4) != a_selected);
  }

  // Opened beside its window, clear of the grid, where the screen (800 pixels wide
  // offscreen) has room: right, else left, else at the screen's right edge.
  void The_map_opens_beside_its_window_data() {
    QTest::addColumn<int>("window_left");
    QTest::addColumn<QString>("side");
    QTest::newRow("room on the right") << -500 << "right";
    QTest::newRow("room on the left only") << 518 << "left";
    QTest::newRow("no room beside") << 9 << "screen edge";
  }
  void The_map_opens_beside_its_window() {
    QFETCH(int, window_left);
    QFETCH(QString, side);
    Editor e;
    e.form.move(window_left, 40);
    Disk_map_window* map = Open_map(e);
    QVERIFY(map);
    const QRect window = e.form.frameGeometry(), placed = map->frameGeometry();
    const QRect screen = e.form.screen()->availableGeometry();
    QVERIFY(screen.contains(placed));
    QCOMPARE(placed.top(), window.top());
    if (side == "right") QCOMPARE(placed.left(), window.right() + 1);
    if (side == "left") QCOMPARE(placed.right(), window.left() - 1);
    if (side == "screen edge") QCOMPARE(placed.right(), screen.right());
    if (side != "screen edge") QVERIFY(!placed.intersects(window));
  }

  void The_map_follows_a_delete_and_its_undo() {
    Editor e;
    auto kd = kd::test::Blank_state();
    // Data starts at block 2: A.COM takes blocks 2 to 4 and B.COM, with 2000 bytes, blocks 5 and
    // 6.
    kd::test::Add_bytes(*kd, "A", "COM", kd::test::Pattern(3000));
    kd::test::Add_bytes(*kd, "B", "COM", kd::test::Pattern(2000, 2));
    kd::KS_kd(*kd);
    e.Load(Bytes_of(*kd));
    Disk_map_window* map = Open_map(e);
    QVERIFY(map);
    // A selected file is drawn darker, so this colour can match the one after the undo only if the
    // undo restores the selection as well as the file.
    const QColor a = map->Squares().Fill(2);
    e.Select(0, 0);
    e.query.yes_no.push_back(true);
    QTest::mouseClick(e.Find<QPushButton>("DEL_on_EDD"), Qt::LeftButton);
    QCOMPARE(map->Squares().Fill(2), QColor(Qt::white));
    // B.COM's 2 blocks remain. The free space is in two runs, A.COM's old blocks 2 to 4 and
    // everything from block 7 on.
    QCOMPARE(map->findChild<QLabel*>("Map_legend")->text(),
             QString("Занято 2, свободно 232 блоков, участков свободного места: 2"));
    e.Action("EditUndo")->trigger();
    QCOMPARE(map->Squares().Fill(2), a);  // A.COM back, in its colour, selected as before
    QVERIFY(e.query.Used_up());
  }

  void A_click_on_a_floppy_scrolls_its_grid_to_the_file() {
    Editor e;
    auto kd = kd::test::Blank_state(kd::Floppy_80);
    // Each file of 100 bytes takes one block and one entry, so file number i lies in block 2 + i.
    for (int i = 0; i < 41; ++i) kd::test::Add_bytes(*kd, "F" + std::to_string(i), "BIN", kd::test::Pattern(100, i));
    e.Load(Bytes_of(*kd));
    Disk_map_window* map = Open_map(e);
    QVERIFY(map);
    QCOMPARE(map->Squares().height(), 24 * 16 + 1);  // 380 blocks
    QTest::mouseClick(&map->Squares(), Qt::LeftButton, {}, Centre_of(2 + 40));  // F40's block
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    // The floppy's grid has 32 rows to a column, so file 40 is at row 8 of column 1.
    QCOMPARE(grid->currentRow(), 40 % 32);
    QCOMPARE(grid->currentColumn(), 1);
    // The whole cell must lie inside the viewport; being the current cell is not enough.
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
  }
};

QTEST_MAIN(Disk_map_window_test)
#include "disk_map_window_test.moc"
