// SPDX-License-Identifier: GPL-3.0-or-later
// "Исправить каталог": the repairs of the disk's directory problems, each with what it does,
// before any is made; for a block that two files claim, the file that keeps it is chosen
// here, and the plan follows the choice. Modal result 1 is "Исправить", 2 is "Отмена" or the
// close box.
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <QList>
#include <vector>

#include "kd/code_pages.h"
#include "kd/dir_repair.h"

class QComboBox;
class QPushButton;
class QTableWidget;

class Repair_dialog : public QDialog {
  Q_OBJECT

 public:
  // The repairs of kd's directory, which stays as it is while the dialog shows them.
  Repair_dialog(const kd::KD_state& kd, kd::Code_page names, QWidget* parent);

  // The plan as the choices made leave it.
  const std::vector<kd::Repair>& Plan() const { return plan_; }

 protected:
  void reject() override;

 private:
  // The plan made again for the choices, and shown: what each repair does, who keeps each
  // shared block.
  void Plan_again();
  // A shared block's row's chooser of the file that keeps it; nullptr for another row.
  QComboBox* Keeper_chooser(int row);
  // The choice of a shared block's row: 0 neither file, 1 or 2 the first or second file.
  void Keep(int row, int choice);

  const kd::KD_state& kd_;
  kd::Code_page names_;
  kd::Repair_options options_;
  std::vector<kd::Repair> plan_;
  QTableWidget* list_;
  QList<QComboBox*> keepers_;  // a row's chooser of the file that keeps its block, or nullptr
  QPushButton* ok_;
};
