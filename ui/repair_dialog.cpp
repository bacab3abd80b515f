// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/repair_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/disk_check.h"
#include "ui/ui_helpers.h"

// The columns of the list: the problem, the file that keeps a shared block, the repair.
enum Column { Problem_column, Keeper_column, Repair_column };

Repair_dialog::Repair_dialog(const kd::KD_state& kd, kd::Code_page names, QWidget* parent)
    : QDialog(parent), kd_(kd), names_(names), plan_(kd::Plan_repairs(kd, options_)) {
  setObjectName("Repair_dialog");
  setWindowTitle(tr("Исправление каталога"));
  list_ = new QTableWidget(static_cast<int>(plan_.size()), 3, this);
  list_->setObjectName("Repair_list");
  list_->setHorizontalHeaderLabels({tr("Ошибка"), tr("Блок остаётся у"), tr("Исправление")});
  list_->verticalHeader()->hide();
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setWordWrap(true);
  for (int row = 0; row < list_->rowCount(); ++row) {
    list_->setItem(row, Problem_column,
                   new QTableWidgetItem(Problem_text(kd, plan_[row].problem, names)));
    list_->setItem(row, Repair_column, new QTableWidgetItem);
    keepers_ << Keeper_chooser(row);
    if (keepers_.last()) list_->setCellWidget(row, Keeper_column, keepers_.last());
  }
  ok_ = new QPushButton(tr("Исправить"));
  ok_->setObjectName("Repair_OK");
  auto* cancel = new QPushButton(tr("Отмена"));
  cancel->setObjectName("Repair_NO");
  for (QPushButton* button : {ok_, cancel}) {
    button->setAutoDefault(false);
    Press_with_enter(button);
  }
  connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(860, 340);
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setStretchLastSection(true);  // the repairs' texts wrap in it
  Plan_again();
}

QComboBox* Repair_dialog::Keeper_chooser(int row) {
  const kd::Repair& repair = plan_[row];
  if (repair.problem.kind != kd::Dir_problem::Kind::Block_shared) return nullptr;
  auto* keeper = new QComboBox;
  keeper->setObjectName("Keeper");
  keeper->addItem(tr("не выбран"));
  for (const kd::Repair_file& file : repair.files)
    keeper->addItem(Name_with_user(file.key, names_));
  connect(keeper, &QComboBox::activated, this, [this, row](int choice) { Keep(row, choice); });
  return keeper;
}

void Repair_dialog::Keep(int row, int choice) {
  const std::vector<kd::Repair_file>& files = plan_[row].files;
  // One file of the two keeps the block: the other keeps none it shares.
  std::erase_if(options_.keep, [&](const kd::Slot& key) {
    return std::any_of(files.begin(), files.end(),
                       [&](const kd::Repair_file& file) { return file.key == key; });
  });
  if (choice > 0) options_.keep.push_back(files[choice - 1].key);
  Plan_again();
}

void Repair_dialog::Plan_again() {
  plan_ = kd::Plan_repairs(kd_, options_);  // the same problems, in the same order
  for (int row = 0; row < list_->rowCount(); ++row) {
    const kd::Repair& repair = plan_[row];
    list_->item(row, Repair_column)->setText(Repair_text(repair, names_));
    if (!keepers_[row]) continue;
    const bool mended = repair.action == kd::Repair::Action::Drop_block;
    keepers_[row]->setCurrentIndex(!mended ? 0 : repair.files[0].changed ? 2 : 1);
  }
  ok_->setEnabled(
      std::any_of(plan_.begin(), plan_.end(), [](const kd::Repair& r) { return r.Applied(); }));
  list_->resizeRowsToContents();  // a repair's text may wrap to another line
}

void Repair_dialog::reject() { done(2); }
