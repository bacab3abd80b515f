// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dir_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "ui/file_clipboard.h"
#include "ui/ui_helpers.h"

namespace {

// A grid header that is never shown: sections of one fixed size, whatever the font (a
// style's minimum of the font's height plus margins would make rows taller than 20), and
// measured without text (Qt would load the bold faces of two fonts to measure headings).
class Hidden_header : public QHeaderView {
 public:
  Hidden_header(Qt::Orientation orientation, int size) : QHeaderView(orientation) {
    hide();
    setMinimumSectionSize(1);
    setDefaultSectionSize(size);
    setSectionResizeMode(QHeaderView::Fixed);
  }

 protected:
  QSize sectionSizeFromContents(int) const override { return {1, 1}; }
};

}  // namespace

Dir_grid::Dir_grid(QWidget* parent) : QTableWidget(parent) {
  setObjectName("Tab_fn");
  setFont(Name_font());
  setHorizontalHeader(new Hidden_header(Qt::Horizontal, 158));
  setVerticalHeader(new Hidden_header(Qt::Vertical, 20));
  setColumnCount(4);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setTabKeyNavigation(false);        // Tab goes on to the next control
  viewport()->setAcceptDrops(true);  // host files dropped here are added
  Set_rows(16);
}

void Dir_grid::Set_rows(int rows) {
  if (rows == rowCount()) return;
  const bool scrolls = rows > 16;
  setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int bar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
  // Exactly 16 rows in view: a taller grid would show a blank band, or a 17th row in part.
  resize(std::max(641, 4 * 158 + 2 * frameWidth() + bar), 16 * 20 + 2 * frameWidth());
  setRowCount(rows);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < rows; ++r)
      if (!item(r, c)) setItem(r, c, new QTableWidgetItem);
  Show_top();
}

void Dir_grid::Show_top() {
  Select_only(0);
  scrollToTop();
}

void Dir_grid::Show_listing(const QStringList& texts) {
  Set_rows(static_cast<int>(texts.size()) / 4);
  for (int l = 0; l < texts.size(); ++l) item(l % rowCount(), l / rowCount())->setText(texts[l]);
}

QList<int> Dir_grid::Selected_slots() const {
  QList<int> cells;
  for (const QModelIndex& cell : selectionModel()->selectedIndexes()) cells << Slot_of(cell);
  std::sort(cells.begin(), cells.end());
  return cells;
}

int Dir_grid::Current_selected_slot() const {
  const QModelIndex cell = currentIndex();
  return cell.isValid() && selectionModel()->isSelected(cell) ? Slot_of(cell) : -1;
}

void Dir_grid::Select_only(int slot) {
  selectionModel()->setCurrentIndex(Cell(slot), QItemSelectionModel::ClearAndSelect);
  anchor_ = slot;
}

void Dir_grid::Select(const QList<int>& cells) {
  if (cells.isEmpty()) {
    clearSelection();
    return;
  }
  Select_only(cells[0]);
  for (int slot : cells.mid(1)) selectionModel()->select(Cell(slot), QItemSelectionModel::Select);
}

void Dir_grid::Select_range(int from, int to) {
  QItemSelection range;
  for (int slot = std::min(from, to); slot <= std::max(from, to); ++slot)
    range.select(Cell(slot), Cell(slot));
  selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
}

// Keys never select several cells: an arrow key selects the cell it moves to alone.
QItemSelectionModel::SelectionFlags Dir_grid::selectionCommand(const QModelIndex&,
                                                               const QEvent*) const {
  return QItemSelectionModel::ClearAndSelect;
}

void Dir_grid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {  // the listed files, no empty cell
    QItemSelection files;
    for (int slot = 0; slot < 4 * rowCount(); ++slot)
      if (listed_.value(slot)) files.select(Cell(slot), Cell(slot));
    selectionModel()->select(files, QItemSelectionModel::ClearAndSelect);
    scrollTo(currentIndex());
    return;
  }
  // Only a click or the arrow keys change the cell: typed text does not search the grid.
  const QString text = event->text();
  if (!text.isEmpty() && text[0].isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return;
  const QModelIndex before = currentIndex();
  QTableWidget::keyPressEvent(event);
  // A key that moved the cell sets the anchor; Shift pressed for a Shift+click does not.
  if (currentIndex() != before) anchor_ = Slot_of(currentIndex());
}

void Dir_grid::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The pop-up acts on the cells selected before, so the press must not change them.
    emit Popup_requested(event->globalPosition().toPoint());
    return;
  }
  pressed_slot_ = -1;
  select_alone_on_release_ = false;
  const QModelIndex cell = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !cell.isValid()) return;
  const int slot = Slot_of(cell);
  pressed_slot_ = slot;
  press_at_ = event->position().toPoint();
  if (event->modifiers() & Qt::ControlModifier) {
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::Toggle);
    anchor_ = slot;
  } else if (event->modifiers() & Qt::ShiftModifier) {
    Select_range(anchor_, slot);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
  } else if (selectionModel()->isSelected(cell) && selectedIndexes().size() > 1) {
    // Perhaps a drag of them all; a release without moving selects this one alone.
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    select_alone_on_release_ = true;
  } else {
    Select_only(slot);
  }
}

// The view's own double click needs the press it was not given; a double click on a cell is
// the window's to act on, listed or not.
void Dir_grid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex cell = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && cell.isValid()) emit Cell_double_clicked(Slot_of(cell));
}

void Dir_grid::mouseMoveEvent(QMouseEvent* event) {
  // With the button held the cells stay: a move only ever starts a drag out.
  if (!(event->buttons() & Qt::LeftButton) || pressed_slot_ < 0 || busy_) return;
  if ((event->position().toPoint() - press_at_).manhattanLength() <
      QApplication::startDragDistance())
    return;
  const int pressed = pressed_slot_;
  pressed_slot_ = -1;
  select_alone_on_release_ = false;
  if (!listed_.value(pressed)) return;
  QList<int> files;
  for (int slot : Selected_slots())
    if (listed_.value(slot)) files << slot;
  if (!files.contains(pressed)) files = {pressed};
  emit Drag_requested(files);
}

void Dir_grid::mouseReleaseEvent(QMouseEvent*) {
  if (select_alone_on_release_ && pressed_slot_ >= 0) Select_only(pressed_slot_);
  select_alone_on_release_ = false;
  pressed_slot_ = -1;
}

bool Dir_grid::Accepts(const QDropEvent* event) const {
  return !busy_ && (event->mimeData()->hasUrls() || Carries_copies(*event->mimeData()));
}

void Dir_grid::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void Dir_grid::dragMoveEvent(QDragMoveEvent* event) {
  if (Accepts(event)) {
    event->acceptProposedAction();
  } else {
    event->ignore();  // no drop while a long loop runs
  }
}

void Dir_grid::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (Accepts(event) && Carries_copies(*data)) {  // from a window: never host files
    event->acceptProposedAction();
    if (auto files = Copies_in(*data))
      QTimer::singleShot(0, this, [this, files = std::move(*files), source = Drag_source_of(*data)] {
        emit Copies_dropped(files, source);
      });
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (!Accepts(event) || paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The dialogs of the add flow run after the drop has ended.
  QTimer::singleShot(0, this, [this, paths] { emit Files_dropped(paths); });
}
