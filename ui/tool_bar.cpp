// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tool_bar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int Space_width = 273;  // between Redo and "Занято"
constexpr int Disk_label_width = 40;
constexpr int Disk_box_width = 44;

}  // namespace

Space_tool_bar::Space_tool_bar(QWidget* parent, const QList<QAction*>& buttons)
    : QToolBar(parent) {
  setObjectName("ToolBar1");
  setGeometry(0, 0, 782, 33);
  setMovable(false);
  setIconSize(QSize(16, 16));
  // Items at top 2, the first indented by 5, whatever the style's margins; the tool bar's
  // layout reads its margins across its orientation (left is the top, top the indent).
  layout()->setSpacing(0);
  layout()->setContentsMargins(2, 5, 0, 0);
  auto tool_button = [this](const char* name, QAction* action) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);  // the tab order has no tool buttons
    button->setFixedSize(23, 22);
    addWidget(button);
  };
  auto widget = [this](QWidget* w, const char* name, int width) {
    w->setObjectName(name);
    w->setFixedSize(width, 22);
    return addWidget(w);
  };
  // Each widget is made a child of the bar at once: one unparented would lay out its text in
  // the application's font, which the window does not use, and load that font for nothing.
  auto read_only_edit = [this](const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setReadOnly(true);
    return edit;
  };
  const char* const names[] = {"ToolButton9", "ToolButton1", "ToolButton2", "Undo_button",
                               "Redo_button"};
  for (int i = 0; i < buttons.size(); ++i) tool_button(names[i], buttons[i]);
  auto* disk_label = new QLabel(QCoreApplication::translate("Space_tool_bar", "Диск"), this);
  disk_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  disk_label->setContentsMargins(0, 0, 4, 0);
  disk_label_ = widget(disk_label, "Disk_label", Disk_label_width);
  Disk_box = new QComboBox(this);
  Disk_box->setFocusPolicy(Qt::NoFocus);  // not in the tab order
  disk_box_ = widget(Disk_box, "Disk_box", Disk_box_width);
  Show_disks(1, 1);
  widget(space_ = new QWidget(this), "ToolButton3", Space_width);
  widget(new QLabel(QCoreApplication::translate("Space_tool_bar", "Занято"), this), "Label3", 47);
  widget(Edit2 = read_only_edit("0"), "Edit2", 33);
  widget(new QLabel(QCoreApplication::translate("Space_tool_bar", "К"), this), "Label4", 9);
  widget(new QWidget(this), "ToolButton4", 46);
  widget(new QLabel(QCoreApplication::translate("Space_tool_bar", "Свободно"), this), "Label1", 67);
  widget(Edit1 = read_only_edit("234"), "Edit1", 33);
  widget(new QLabel(QCoreApplication::translate("Space_tool_bar", "К"), this), "Label2", 9);
  for (int i = 0; i < layout()->count(); ++i)  // not centred in the bar's height
    layout()->itemAt(i)->setAlignment(Qt::AlignTop);
}

void Space_tool_bar::Show_space(int used_k, int free_k) {
  Edit1->setText(QString::number(free_k));
  Edit2->setText(QString::number(used_k));
}

void Space_tool_bar::Show_disks(int disks, int chosen) {
  const bool several = disks > 1;
  disk_label_->setVisible(several);
  disk_box_->setVisible(several);
  if (space_) space_->setFixedWidth(Space_width - (several ? Disk_label_width + Disk_box_width : 0));
  Disk_box->clear();
  for (int k = 1; several && k <= disks; ++k) Disk_box->addItem(QString::number(k));
  Disk_box->setCurrentIndex(chosen - 1);
}
