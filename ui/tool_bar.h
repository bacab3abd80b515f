// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's tool bar: New, Open and Save, then the used and free space in K.
// Historical names: ToolBar1 (its objectName), ToolButton9, ToolButton1, ToolButton2,
// ToolButton3, ToolButton4, Label1..Label4, Edit1, Edit2. Ours: Space_tool_bar, Show_space.
#pragma once

#include <QToolBar>

class QLineEdit;

class Space_tool_bar : public QToolBar {
 public:
  // new_image, open_image and save_image are the actions of the three tool buttons.
  Space_tool_bar(QWidget* parent, QAction* new_image, QAction* open_image, QAction* save_image);

  void Show_space(int used_k, int free_k);

  QLineEdit* Edit1 = nullptr;  // free space
  QLineEdit* Edit2 = nullptr;  // used space
};
