// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/check_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ui_helpers.h"

Check_dialog::Check_dialog(QWidget* parent) : QDialog(parent) {
  setObjectName("Check_dialog");
  setWindowTitle(tr("Проверка образа"));
  report_ = new QListWidget;
  report_->setObjectName("Check_report");
  report_->setWordWrap(true);
  checksums_ = new QPushButton(tr("Исправить КС"));
  checksums_->setObjectName("Fix_checksums");
  Set_hint(checksums_, tr("Пересчитать таблицу КС по данным секторов"));
  directory_ = new QPushButton(tr("Исправить каталог…"));
  directory_->setObjectName("Fix_directory");
  Set_hint(directory_, tr("Показать исправления каталога и выполнить их"));
  auto* close = new QPushButton(tr("Закрыть"));
  close->setObjectName("Check_close");
  for (QPushButton* button : {checksums_, directory_, close}) {
    button->setAutoDefault(false);
    Press_with_enter(button);
  }
  connect(checksums_, &QPushButton::clicked, this, &Check_dialog::Checksums_repair_asked);
  connect(directory_, &QPushButton::clicked, this, &Check_dialog::Directory_repair_asked);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(checksums_);
  buttons->addWidget(directory_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(report_);
  layout->addLayout(buttons);
  resize(620, 320);
}

void Check_dialog::Show(const QStringList& report, bool checksums_wrong, bool directory_wrong) {
  report_->clear();
  report_->addItems(report);
  checksums_->setEnabled(checksums_wrong);
  directory_->setEnabled(directory_wrong);
}
