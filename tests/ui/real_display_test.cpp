// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' geometry as a real X server draws them (run under xvfb-run with the xcb
// platform): line heights, font metrics and a style's minimum sizes differ from offscreen.
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/check_dialog.h"
#include "ui/disk_check.h"
#include "ui/recover_dialog.h"
#include "ui/repair_dialog.h"
#include "ui/ui_helpers.h"

namespace {

// An image whose directory entries are all listed: a quasi-disk's 64 or a floppy's 128.
std::vector<uint8_t> Every_entry_a_file(const kd::Layout& layout) {
  auto kd = kd::test::Blank_state(layout);
  for (int i = 0; i < layout.dir_entries; ++i)
    kd::test::Add_bytes(*kd, "FILE" + std::to_string(i), "TXT", kd::test::Pattern(100, i));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// 64 files whose names a Vector-06C shows in its widest Cyrillic capitals: ШЩЖЮЫМ00.ЩШЖ ...
std::vector<uint8_t> Koi7_names_in_every_entry() {
  auto kd = kd::test::Blank_state();
  for (int i = 0; i < kd::Quasi_disk.dir_entries; ++i)
    kd::test::Add_bytes(*kd, "{}v`ym" + std::to_string(10 + i), "}{v", kd::test::Pattern(100, i));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

// A disk of every kind of damage the doctor's dialogs show: deleted files, a wrong checksum,
// a block two files claim, a record count past 128.
const kd::KD_state& Damaged_disk() {
  static const std::unique_ptr<kd::KD_state> kd = [] {
    auto made = kd::test::Blank_state();
    for (const char* name : {"README", "GAME", "NOTES"})
      kd::test::Add_bytes(*made, name, "TXT", kd::test::Pattern(3000));
    kd::Delete_file(*made, 0);
    kd::test::Put_entry(*made, 10, 0, "SHARED", "COM", 0, 200, {5, 30});
    kd::KS_kd(*made);
    made->KD_image[kd::test::Record_offset(7, 1)] ^= 0xFF;
    kd::Read_dir_kd(*made);
    return made;
  }();
  return *kd;
}

QString Name(const QWidget* w) {
  const auto* label = qobject_cast<const QLabel*>(w);
  return w->objectName() + (label ? " \"" + label->text() + "\"" : QString());
}

// The rectangle a label's text needs at the label's width, by Qt's own measure.
QSize Text_needs(const QLabel* label) {
  if (label->wordWrap()) return {label->width(), label->heightForWidth(label->width())};
  return label->sizeHint();
}

// Whether every character a directory name can show has one advance width in the font.
bool One_width(const QFont& font) {
  const QFontMetrics metrics(font);
  QSet<int> widths;
  for (QChar c : Cp1251_printable()) widths << metrics.horizontalAdvance(QString(c));
  return widths.size() == 1;
}

// Whether a label's or a button's text would show whole at 13 pixels in its present size.
bool Fits_at_13(const QWidget* control) {
  QFont font = control->font();
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  if (const auto* button = qobject_cast<const QPushButton*>(control)) return Text_fits(button, font);
  const auto* label = qobject_cast<const QLabel*>(control);
  if (!label) return true;
  const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
  const QSize needs =
      metrics.boundingRect(QRect(0, 0, label->width(), 10000), flags, label->text()).size();
  return needs.width() <= label->width() && needs.height() <= label->height();
}

QWidget* Window(Editor& e, const QString& name) {
  if (name == "main window with a damage notice") {
    e.Load({Damaged_disk().KD_image.begin(), Damaged_disk().KD_image.end()});
    return &e.form;
  }
  if (name.startsWith("main window")) return &e.form;
  if (name == "rename dialog") return &e.form.Form1();
  if (name == "recover dialog") {
    static const auto deleted = kd::Deleted_files(Damaged_disk());
    return new Recover_dialog(deleted, kd::Quasi_disk, kd::Code_page::Cp1251, &e.form);
  }
  if (name == "check dialog") {
    auto* dialog = new Check_dialog(&e.form);
    dialog->Show(Check_report(Damaged_disk(), kd::Code_page::Cp1251), true, true);
    return dialog;
  }
  if (name == "repair dialog")
    return new Repair_dialog(Damaged_disk(), kd::Code_page::Cp1251, &e.form);
  if (name == "block view") {  // block 7: a sector whose checksum is wrong, the widest table
    e.Load({Damaged_disk().KD_image.begin(), Damaged_disk().KD_image.end()});
    e.form.Show_block(7);
    return e.form.findChild<QDialog*>("Block_view");
  }
  if (name == "disk map") {
    e.Load(Every_entry_a_file(kd::Quasi_disk));
    e.Action("DiskMapItem")->trigger();
    return e.form.findChild<QDialog*>("Disk_map");
  }
  return &e.form.About_box();
}

// The controls placed side by side in one container: what must not overlap.
QList<QWidget*> Placed_controls(QWidget* container) {
  QList<QWidget*> controls;
  for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible() && !w->isWindow()) controls << w;
  return controls;
}

}  // namespace

class Real_display_test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    // The same checks for the English window: KVASAR_TEST_LANGUAGE=en.
    const QString language = qEnvironmentVariable("KVASAR_TEST_LANGUAGE");
    if (!language.isEmpty()) Set_language(*qobject_cast<QApplication*>(qApp), language);
  }

  // Each test starts with the names in code page 1251; CTest gives the settings a folder.
  void init() {
    QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/kvasar/kvasar.conf");
  }

  // With Имена в КОИ-7 every cell's text shows whole, as the style draws an item's text:
  // inside its cell less the focus frame's margins, never elided.
  void The_grid_shows_koi7_names_whole() {
    Editor e;
    e.Load(Koi7_names_in_every_entry());
    e.Action("NamesKoi7Item")->trigger();
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics metrics(grid->font());
    for (int l = 0; l < 64; ++l) {
      const QModelIndex cell = grid->model()->index(l % 16, l / 16);
      const QString text = cell.data().toString();
      QCOMPARE(text.left(13), QString("0 ШЩЖЮЫМ%1ЩШЖ").arg(10 + l));
      const int room = grid->visualRect(cell).width() - 2 * margin;
      const int needs = metrics.horizontalAdvance(text);
      QVERIFY2(needs <= room, qPrintable(QString("%1: %2 pixels, room for %3").arg(text).arg(needs).arg(room)));
    }
  }

  void The_grid_shows_all_64_cells_data() {
    QTest::addColumn<int>("font_pixels");
    QTest::newRow("the grid's own font") << 0;
    QTest::newRow("a taller font") << 19;  // as another machine's fixed-pitch font may be
  }
  void The_grid_shows_all_64_cells() {
    QFETCH(int, font_pixels);
    Editor e;
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    if (font_pixels) {
      QFont font = grid->font();
      font.setPixelSize(font_pixels);
      grid->setFont(font);
    }
    e.Load(Every_entry_a_file(kd::Quasi_disk));
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    QCOMPARE(e.Cell(3, 15).left(10), QString("0 FILE63  "));
    const QRect viewport = grid->viewport()->rect();
    QCOMPARE(viewport.height(), 16 * 20);  // 16 whole rows and no blank band below them
    for (int r = 0; r < 16; ++r) QCOMPARE(grid->rowHeight(r), 20);
    // The font's height plus the style's margins must not set a floor above 20: rows laid
    // out under such a font grow past it (22 pixels on a machine with a taller font).
    QVERIFY(grid->verticalHeader()->minimumSectionSize() <= 20);
    for (int c = 0; c < 4; ++c) QCOMPARE(grid->columnWidth(c), 158);
    const QRect last = grid->visualRect(grid->model()->index(15, 3));
    QVERIFY2(viewport.contains(last), qPrintable(QString("last cell at %1,%2 %3x%4")
                                                     .arg(last.x())
                                                     .arg(last.y())
                                                     .arg(last.width())
                                                     .arg(last.height())));
    QVERIFY(!grid->verticalScrollBar()->isVisible() && !grid->horizontalScrollBar()->isVisible());
    QCOMPARE(grid->verticalScrollBar()->maximum(), 0);
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
  }

  // A floppy's 128 cells: 16 whole rows of 20 pixels in view and no part of a 17th, whole
  // columns beside the scroll bar, the last row reached by scrolling.
  void The_grid_shows_a_floppy_with_a_scroll_bar() {
    Editor e;
    e.Load(Every_entry_a_file(kd::Floppy_80));
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    QCOMPARE(grid->rowCount(), 32);
    for (int r = 0; r < 32; ++r) QCOMPARE(grid->rowHeight(r), 20);
    for (int c = 0; c < 4; ++c) QCOMPARE(grid->columnWidth(c), 158);
    QVERIFY(grid->verticalScrollBar()->isVisible() && !grid->horizontalScrollBar()->isVisible());
    QVERIFY(grid->viewport()->width() >= 4 * 158);
    QCOMPARE(grid->viewport()->height(), 16 * 20);
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 1), 15);
    grid->scrollToBottom();
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(31, 3))));
    QCOMPARE(grid->item(31, 3)->text().left(10), QString("0 FILE127 "));
  }

  void Every_text_is_whole_and_nothing_overlaps_data() {
    QTest::addColumn<QString>("window");
    for (const char* window :
         {"main window", "main window with a floppy", "main window with a damage notice", "rename dialog",
          "about box", "disk map", "block view", "recover dialog", "check dialog", "repair dialog"})
      QTest::newRow(window) << QString(window);
  }
  void Every_text_is_whole_and_nothing_overlaps() {
    QFETCH(QString, window);
    Editor e;
    if (window.endsWith("floppy")) e.Load(Every_entry_a_file(kd::Floppy_82));
    QWidget* w = Window(e, window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect inside = w == &e.form ? e.Find<QWidget>("client")->rect() : w->rect();
    for (const QLabel* label : w->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || !label->isVisible()) continue;
      const QSize needs = Text_needs(label);
      QVERIFY2(needs.width() <= label->width() && needs.height() <= label->height(),
               qPrintable(Name(label) + QString(" needs %1x%2, has %3x%4")
                                            .arg(needs.width())
                                            .arg(needs.height())
                                            .arg(label->width())
                                            .arg(label->height())));
      QVERIFY2(label->parentWidget()->rect().contains(label->geometry()), qPrintable(Name(label)));
    }
    for (const QPushButton* button : w->findChildren<QPushButton*>())
      QVERIFY2(Text_fits(button, button->font()), qPrintable(button->objectName() + ": " + button->text()));
    // No two controls of one container overlap, and each lies inside the window.
    QList<QWidget*> containers = {w == &e.form ? e.Find<QWidget>("client") : w};
    for (auto* more : w->findChildren<QFrame*>("Panel1")) containers << more;
    if (w == &e.form) containers << e.Find<QToolBar>("ToolBar1");
    for (QWidget* container : containers) {
      const QList<QWidget*> controls = Placed_controls(container);
      for (QWidget* a : controls) {
        QVERIFY2(container->rect().contains(a->geometry()), qPrintable(Name(a)));
        if (container->parentWidget() == w || container == w)
          QVERIFY2(inside.contains(a->geometry()), qPrintable(Name(a)));
        for (QWidget* b : controls)
          QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                   qPrintable(Name(a) + " overlaps " + Name(b)));
      }
    }
  }

  // The block view shows a whole line of bytes and every column of its checksums, the
  // wrong sector's mark included, with no scrolling sideways.
  void The_block_view_shows_whole_lines_and_columns() {
    Editor e;
    QWidget* view = Window(e, "block view");
    QVERIFY(QTest::qWaitForWindowExposed(view));
    auto* bytes = view->findChild<QPlainTextEdit*>("Block_bytes");
    const QString line = bytes->toPlainText().section('\n', 0, 0);
    const int needs = bytes->fontMetrics().horizontalAdvance(line) + 2 * static_cast<int>(bytes->document()->documentMargin());
    QVERIFY2(needs <= bytes->viewport()->width(),
             qPrintable(QString("a line needs %1 pixels, has %2").arg(needs).arg(bytes->viewport()->width())));
    QCOMPARE(bytes->horizontalScrollBar()->maximum(), 0);
    auto* sums = view->findChild<QTableWidget*>("Block_checksums");
    QVERIFY(!sums->item(1, 3)->text().isEmpty());  // sector 57's mark
    QVERIFY2(sums->horizontalHeader()->length() <= sums->viewport()->width(),
             qPrintable(QString("the columns need %1 pixels, have %2")
                            .arg(sums->horizontalHeader()->length())
                            .arg(sums->viewport()->width())));
    QVERIFY(sums->viewport()->rect().contains(sums->visualRect(sums->model()->index(7, 3))));
    QCOMPARE(sums->horizontalScrollBar()->maximum(), 0);
    // And so wide a window still fits the screen.
    QVERIFY2(view->frameGeometry().width() <= view->screen()->availableGeometry().width(),
             qPrintable(QString("%1 pixels wide").arg(view->frameGeometry().width())));
  }

  // The disk map opens beside its window, whole on the screen, where the screen has room.
  void The_disk_map_opens_beside_its_window() {
    Editor e;
    e.form.move(-300, 0);  // room on the right of the 1024 pixels
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    QWidget* map = Window(e, "disk map");
    QVERIFY(QTest::qWaitForWindowExposed(map));
    QTRY_VERIFY(map->frameGeometry().left() > e.form.frameGeometry().right());
    QVERIFY(e.form.screen()->availableGeometry().contains(map->frameGeometry()));
  }

  void The_main_window_keeps_its_places() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    // The status panels hold the font's deepest descenders.
    for (const char* name : {"StatusPanel0", "StatusPanel1"}) {
      const QLabel* panel = e.Find<QLabel>(name);
      QVERIFY(panel->contentsRect().height() >= panel->fontMetrics().height());
      QVERIFY(e.Find<QStatusBar>("StatusBar")->rect().contains(panel->geometry()));
    }
    QCOMPARE(e.Find<QLabel>("StatusPanel0")->width(), 200);
    // The tool bar's items sit at top 2, 22 pixels high, the first indented by 5.
    for (QWidget* item : Placed_controls(e.Find<QToolBar>("ToolBar1"))) {
      if (item->objectName().startsWith("qt_")) continue;
      QCOMPARE(item->y(), 2);
      QCOMPARE(item->height(), 22);
    }
    QCOMPARE(e.Find<QWidget>("ToolButton9")->x(), 5);
    // One proportional font of 13 pixels for every control, but for a label or a button
    // whose text does not fit at 13; the grid alone in one width, judged as a user sees it: every character
    // a name can show, measured, whatever fontconfig says of the font.
    for (QWidget* control : e.form.findChildren<QWidget*>()) {
      const bool menu = qobject_cast<QMenu*>(control) != nullptr;
      if (control->objectName().isEmpty() || control->objectName().startsWith("qt_") ||
          (control->window() != &e.form && !menu))
        continue;
      const bool in_grid = control->objectName() == "Tab_fn" ||
                           e.Find<QWidget>("Tab_fn")->isAncestorOf(control);
      const QFontInfo font(control->font());
      const QString what = Name(control) + " " + control->metaObject()->className() + ": " +
                           font.family() + " " + QString::number(font.pixelSize());
      QVERIFY2(font.pixelSize() == 13 || (font.pixelSize() < 13 && !Fits_at_13(control)),
               qPrintable(what));
      QVERIFY2(One_width(control->font()) == in_grid, qPrintable(what));
    }
    // The hint label stays right of the grid and above the progress bar.
    const QRect label5 = e.Find<QLabel>("Label5")->geometry();
    QCOMPARE(label5.topLeft(), QPoint(656, 296));
    QVERIFY(label5.bottom() < e.Find<QWidget>("ProgressBar1")->y());
    QVERIFY(label5.right() < 782 - 1);
    qInfo("Label5 at %d,%d %dx%d", label5.x(), label5.y(), label5.width(), label5.height());
  }
};

QTEST_MAIN(Real_display_test)
#include "real_display_test.moc"
