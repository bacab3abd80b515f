// SPDX-License-Identifier: GPL-3.0-or-later
// The directory grid alone: selecting cells by each gesture, the pop-up request, drops and
// drags, as the window sees them through the grid's signals.
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include "ui/dir_grid.h"

namespace {

// A grid of 64 cells, 0..listed-1 holding files, shown so that mouse events reach it.
struct Grid {
  explicit Grid(int listed = 64) : grid(nullptr) {
    grid.resize(641, 340);
    QStringList texts;
    QList<bool> files;
    for (int l = 0; l < 64; ++l) {
      // Empty slots get an entry too, so both lists stay 64 long and an index in them is a slot
      // number.
      texts << (l < listed ? QString("0 F%1").arg(l) : QString());
      files << (l < listed);
    }
    grid.Show_listing(texts);
    grid.Set_listed(files);
    grid.show();
  }
  // Slots run down the columns, sixteen to a column: slot 17 is row 1 of column 1, and slot 40 is
  // row 8 of column 2.
  QPoint Centre(int slot) { return grid.visualRect(grid.model()->index(slot % 16, slot / 16)).center(); }
  void Click(int slot, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, Centre(slot));
  }
  // Leaves the button down, so a test can move the mouse or look at the selection before the
  // release.
  void Press(int slot) { QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, Centre(slot)); }
  // QTest::mouseMove takes no button, so the held left button is put into the event by hand.
  // Without it the grid would see a plain hover.
  void Move_held(QPoint to) {
    QMouseEvent move(QEvent::MouseMove, to, grid.viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
  }
  Dir_grid grid;
};

using Slots = QList<int>;

}  // namespace

// Tests the grid without the main window: gestures go in as mouse and key events, and the results
// are read from its slot lists and from signals caught by QSignalSpy. A spy's count keeps growing
// through a test, so later checks compare with the total so far.
class Dir_grid_test : public QObject {
  Q_OBJECT

 private slots:
  void Gestures_select_in_listing_order_data() {
    QTest::addColumn<QString>("gestures");  // "N" click, "cN" Ctrl+click, "sN" Shift+click
    QTest::addColumn<Slots>("selected");
    QTest::addColumn<int>("current");
    QTest::newRow("a click") << "3" << Slots{3} << 3;
    QTest::newRow("another click") << "3 5" << Slots{5} << 5;
    QTest::newRow("Ctrl adds") << "3 c20 c40" << Slots{3, 20, 40} << 40;
    // The cell taken off still becomes the current one, so current and selected can part.
    QTest::newRow("Ctrl takes off") << "3 c20 c3" << Slots{20} << 3;
    QTest::newRow("Ctrl takes the last off") << "3 c3" << Slots{} << 3;
    // The range follows the listing and is no rectangle: 14 and 15 end the first column, 16 and 17
    // begin the second.
    QTest::newRow("Shift across columns") << "14 s17" << Slots{14, 15, 16, 17} << 17;
    QTest::newRow("Shift backwards") << "17 s14" << Slots{14, 15, 16, 17} << 14;
    QTest::newRow("Shift from a Ctrl anchor") << "1 c30 s32" << Slots{30, 31, 32} << 32;
    QTest::newRow("Shift replaces") << "1 s3 s2" << Slots{1, 2} << 2;
    // The range is measured again from 14, where the plain click was, so 15 to 17 drop out.
    QTest::newRow("Shift runs from the anchor") << "14 s17 s12" << Slots{12, 13, 14} << 12;
    // Ctrl+click moves the anchor to 9 and Shift+click leaves it there: s11 gives 9 to 11, then s7
    // gives 7 to 9, and 3 is gone.
    QTest::newRow("the anchor after Ctrl") << "3 c9 s11 s7" << Slots{7, 8, 9} << 7;
  }
  void Gestures_select_in_listing_order() {
    QFETCH(QString, gestures);
    QFETCH(Slots, selected);
    QFETCH(int, current);
    Grid g;
    for (const QString& gesture : gestures.split(' ')) {
      const Qt::KeyboardModifiers modifiers = gesture[0] == 'c'   ? Qt::ControlModifier
                                              : gesture[0] == 's' ? Qt::ShiftModifier
                                                                  : Qt::NoModifier;
      // As on a real keyboard, Shift and Ctrl are pressed on the grid before the click.
      const Qt::Key key = modifiers == Qt::ShiftModifier ? Qt::Key_Shift : Qt::Key_Control;
      if (modifiers != Qt::NoModifier) QTest::keyPress(&g.grid, key, modifiers);
      // Drops the leading letter, so "c20" clicks slot 20 and a plain "3" is read whole.
      g.Click(gesture.mid(modifiers == Qt::NoModifier ? 0 : 1).toInt(), modifiers);
      if (modifiers != Qt::NoModifier) QTest::keyRelease(&g.grid, key);
    }
    QCOMPARE(g.grid.Selected_slots(), selected);
    QCOMPARE(g.grid.Slot_of(g.grid.currentIndex()), current);
    // When the current cell is not selected the answer is -1: after "3 c20 c3" the current slot is
    // 3 but just 20 is selected.
    QCOMPARE(g.grid.Current_selected_slot(), selected.contains(current) ? current : -1);
  }

  void Keys_select_one_cell_and_Ctrl_A_the_listed_ones() {
    Grid g(5);
    g.Click(2);
    g.Click(3, Qt::ControlModifier);
    // Moves from the current slot 3 to 4 and replaces the selection of two cells with that one.
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(g.grid.Selected_slots(), Slots{4});
    QTest::keyClick(&g.grid, Qt::Key_A);  // typed text does not move the cell
    QCOMPARE(g.grid.Selected_slots(), Slots{4});
    g.Click(1);
    QTest::keyClick(&g.grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g.grid.Selected_slots(), (Slots{0, 1, 2, 3, 4}));  // no empty cell
    QCOMPARE(g.grid.Slot_of(g.grid.currentIndex()), 1);
    g.Click(40, Qt::ShiftModifier);  // the anchor is still 1
    // From 1 to 40 makes forty slots. Unlike Ctrl+A, a Shift range takes in empty cells, and
    // Ctrl+A has not moved the anchor.
    QCOMPARE(g.grid.Selected_slots().size(), 40);
  }

  void A_press_on_a_selection_drags_it_all_or_selects_one() {
    Grid g(10);
    QSignalSpy drags(&g.grid, &Dir_grid::Drag_requested);
    g.Click(2);
    g.Click(5, Qt::ShiftModifier);
    g.Click(30, Qt::ControlModifier);  // an empty cell: never dragged
    g.Press(4);
    // 30 pixels are more than Qt's default drag distance of 10, so the held move counts as a drag.
    g.Move_held(g.Centre(4) + QPoint(30, 0));
    QCOMPARE(drags.size(), 1);
    // Slot 30 is selected but holds no file, so the signal leaves it out while the selection keeps
    // it.
    QCOMPARE(drags[0][0].value<Slots>(), (Slots{2, 3, 4, 5}));
    QCOMPARE(g.grid.Selected_slots(), (Slots{2, 3, 4, 5, 30}));  // the drag keeps it
    QTest::mouseRelease(g.grid.viewport(), Qt::LeftButton, {}, g.Centre(4) + QPoint(30, 0));
    QCOMPARE(g.grid.Selected_slots(), (Slots{2, 3, 4, 5, 30}));
    // A press on a selected cell could still become a drag, so the selection shrinks to that cell
    // when the button is released without a move.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.Centre(3));  // press, release
    QCOMPARE(g.grid.Selected_slots(), Slots{3});
    g.Press(20);  // an empty cell starts no drag
    g.Move_held(g.Centre(20) + QPoint(30, 0));
    QCOMPARE(drags.size(), 1);
  }

  void The_right_button_asks_for_the_popup_and_keeps_the_selection() {
    Grid g;
    QSignalSpy popups(&g.grid, &Dir_grid::Popup_requested);
    g.Click(2);
    g.Click(7, Qt::ControlModifier);
    // Slot 40 lies outside the selection, yet neither the selection nor the current slot 7 may
    // move to it.
    QTest::mousePress(g.grid.viewport(), Qt::RightButton, {}, g.Centre(40));
    QCOMPARE(popups.size(), 1);
    QCOMPARE(g.grid.Selected_slots(), (Slots{2, 7}));
    QCOMPARE(g.grid.Slot_of(g.grid.currentIndex()), 7);
  }

  void Dropped_files_arrive_after_the_drop_unless_busy() {
    Grid g;
    QSignalSpy dropped(&g.grid, &Dir_grid::Files_dropped);
    QMimeData data;
    // The second URL is not a local file, so it must be missing from the names that arrive.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.bin"), QUrl("http://example.org/b")});
    // Busy goes first: had that drop got through, the count would already be 1 at the zero check
    // of the second pass.
    for (bool busy : {true, false}) {
      g.grid.Set_busy(busy);
      QDragEnterEvent enter({20, 20}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(g.grid.viewport(), &enter);
      QCOMPARE(enter.isAccepted(), !busy);
      QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(g.grid.viewport(), &drop);
      QCOMPARE(dropped.size(), 0);  // the add flow's dialogs wait for the drop's end
      // The signal is sent from the event loop after the drop has returned, so it arrives here and
      // not inside sendEvent.
      QCoreApplication::processEvents();
    }
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped[0][0].toStringList(), QStringList{"/tmp/a.bin"});
  }
};

// The grid is a widget, so the test needs the QApplication that this main() creates.
QTEST_MAIN(Dir_grid_test)
#include "dir_grid_test.moc"
