// SPDX-License-Identifier: GPL-3.0-or-later
// The directory grid of the main window: a cell per directory entry in 4 columns of 16 rows
// (a quasi-disk's 64) or 32 (a floppy's 128 and a scroll bar), 16 rows in view either way,
// slot c*rows+r in column c and row r, and the selection of files in it. It speaks to the
// window by signals only.
// Historical name: Tab_fn (its objectName). Ours: Dir_grid and its members.
#pragma once

#include <QTableWidget>
#include <vector>

#include "kd/add_file.h"

class Dir_grid : public QTableWidget {
  Q_OBJECT

 public:
  explicit Dir_grid(QWidget* parent);

  // Shows a cell text per directory entry, cell l for slot l: 64 or 128 of them.
  void Show_listing(const QStringList& texts);

  // The selected slots in listing order (slot order), empty cells included.
  QList<int> Selected_slots() const;
  // The cell clicked last (or moved to with the keys), when it is selected; -1 otherwise.
  int Current_selected_slot() const;
  // Selects the slot's cell alone and makes it current and the anchor.
  void Select_only(int slot);
  // Selects the first cell alone and scrolls to the listing's top, as a new listing starts.
  void Show_top();
  // Selects these cells (slots), the first current; none clears the selection.
  void Select(const QList<int>& cells);
  // Which slots hold a listed file: Ctrl+A selects those and a drag offers only those.
  void Set_listed(const QList<bool>& listed) { listed_ = listed; }
  // While a long command runs, nothing is dropped on the grid or dragged out of it.
  void Set_busy(bool busy) { busy_ = busy; }

  int Slot_of(const QModelIndex& cell) const { return cell.column() * rowCount() + cell.row(); }

 signals:
  void Files_dropped(const QStringList& paths);
  // Files of another image dropped here, exact (file_clipboard), and where the drag came from.
  void Copies_dropped(const std::vector<kd::File_copy>& files, const QByteArray& source);
  // A drag out of these listed slots has started.
  void Drag_requested(const QList<int>& files);
  // The left button was double-clicked on this slot's cell.
  void Cell_double_clicked(int slot);
  // The right button was pressed at this global position; the selection stays.
  void Popup_requested(const QPoint& at);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  QModelIndex Cell(int slot) const { return model()->index(slot % rowCount(), slot / rowCount()); }
  // 16 rows, or 32 with a scroll bar; the grid keeps its place and widens for the bar.
  void Set_rows(int rows);
  void Select_range(int from, int to);
  bool Accepts(const QDropEvent* event) const;

  QList<bool> listed_;
  int anchor_ = 0;
  int pressed_slot_ = -1;
  QPoint press_at_;
  bool select_alone_on_release_ = false;  // a press on one of several selected cells
  bool busy_ = false;
};
