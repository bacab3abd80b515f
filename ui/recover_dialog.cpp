// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/recover_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "kd/directory.h"
#include "ui/ui_helpers.h"

namespace {

QString State_text(kd::Deleted_file::State state) {
  switch (state) {
    case kd::Deleted_file::State::Whole:
      return Recover_dialog::tr("цел");
    case kd::Deleted_file::State::Partly_overwritten:
      return Recover_dialog::tr("частично перезаписан");
    case kd::Deleted_file::State::Incomplete:
      break;
  }
  return Recover_dialog::tr("неполон");
}

}  // namespace

kd::Slot Key_under(const kd::Deleted_file& file, uint8_t user) {
  kd::Slot key{};
  key[kd::User_byte] = user;
  std::copy(file.name.begin(), file.name.end(), key.begin() + kd::Name_byte);
  return key;
}

Recover_dialog::Recover_dialog(const std::vector<kd::Deleted_file>& files, const kd::Layout& layout,
                               kd::Code_page names, QWidget* parent)
    : QDialog(parent), files_(files), layout_(layout), names_(names) {
  setObjectName("Recover_dialog");
  setWindowTitle(tr("Восстановление удалённых файлов"));
  list_ = new QTableWidget(static_cast<int>(files.size()), 2, this);
  list_->setObjectName("Deleted_list");
  list_->setHorizontalHeaderLabels({tr("Файл"), tr("Состояние")});
  list_->verticalHeader()->hide();
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);  // Ctrl+click and Shift+click
  for (int row = 0; row < list_->rowCount(); ++row) {
    auto* name = new QTableWidgetItem;
    name->setFont(Name_font());
    list_->setItem(row, 0, name);
    list_->setItem(row, 1, new QTableWidgetItem(State_text(files[row].state)));
  }
  auto* user_label = new QLabel(tr("Пользователь:"));
  user_ = new QSpinBox;
  user_->setObjectName("User_box");
  user_->setRange(0, 15);
  user_label->setBuddy(user_);
  ok_ = new QPushButton(tr("Восстановить"));
  ok_->setObjectName("Recover_OK");
  ok_->setEnabled(false);
  auto* cancel = new QPushButton(tr("Отмена"));
  cancel->setObjectName("Recover_NO");
  for (QPushButton* button : {ok_, cancel}) Press_with_enter(button);
  connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(user_, &QSpinBox::valueChanged, this, &Recover_dialog::Show_names);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ok_->setEnabled(!Chosen().isEmpty()); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(user_label);
  buttons->addWidget(user_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout_of_dialog = new QVBoxLayout(this);
  layout_of_dialog->addWidget(list_);
  layout_of_dialog->addLayout(buttons);
  Show_names();
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setStretchLastSection(true);
  resize(420, 300);
}

void Recover_dialog::Show_names() {
  for (int row = 0; row < list_->rowCount(); ++row) {
    const kd::Deleted_file& file = files_[row];
    const std::string cell =
        kd::Cell_text(Key_under(file, User()), kd::Size_k(layout_, file.records));
    list_->item(row, 0)->setText(Shown_text(cell, names_));
  }
}

QList<int> Recover_dialog::Chosen() const {
  QList<int> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

uint8_t Recover_dialog::User() const { return static_cast<uint8_t>(user_->value()); }

void Recover_dialog::reject() { done(2); }
