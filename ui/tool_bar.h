// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's tool bar: New, Open, Save, Undo and Redo, the disk chooser of a file of
// several disks, then the used and free space in K.
// Historical names: ToolBar1 (its objectName), ToolButton9, ToolButton1, ToolButton2,
// ToolButton3, ToolButton4, Label1..Label4, Edit1, Edit2. Ours: Space_tool_bar, Show_space,
// Show_disks, Disk_box.
#pragma once

#include <QToolBar>

class QComboBox;
class QLineEdit;

class Space_tool_bar : public QToolBar {
 public:
  // The actions of the five tool buttons, in order.
  Space_tool_bar(QWidget* parent, const QList<QAction*>& buttons);

  void Show_space(int used_k, int free_k);
  // "Диск" and the list "1".."disks" with chosen current, in room taken from the empty
  // space; neither for a file of one disk.
  void Show_disks(int disks, int chosen);

  QLineEdit* Edit1 = nullptr;  // free space
  QLineEdit* Edit2 = nullptr;  // used space
  QComboBox* Disk_box = nullptr;

 private:
  QAction* disk_label_ = nullptr;  // the chooser's items, shown or hidden together
  QAction* disk_box_ = nullptr;
  QWidget* space_ = nullptr;  // the empty space that gives the chooser its room
};
