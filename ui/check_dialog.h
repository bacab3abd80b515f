// SPDX-License-Identifier: GPL-3.0-or-later
// "Проверка образа": the report of every problem of the disk shown, with the repairs of its
// checksums and of its directory; it shows the disk anew after each repair and stays open
// until "Закрыть".
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class Check_dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Check_dialog(QWidget* parent);

  // The report's lines, and which repairs there is something for.
  void Show(const QStringList& report, bool checksums_wrong, bool directory_wrong);

 signals:
  // "Исправить КС" and "Исправить каталог…" were pressed.
  void Checksums_repair_asked();
  void Directory_repair_asked();

 private:
  QListWidget* report_;
  QPushButton* checksums_;
  QPushButton* directory_;
};
