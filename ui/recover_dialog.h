// SPDX-License-Identifier: GPL-3.0-or-later
// "Восстановить удалённые": the deleted files that the directory still holds, listed as the
// grid would list them under the user area chosen, with their state; several may be chosen.
// Modal result 1 is "Восстановить", 2 is "Отмена" or the close box.
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <QList>
#include <vector>

#include "kd/code_pages.h"
#include "kd/deleted.h"

class QPushButton;
class QSpinBox;
class QTableWidget;

class Recover_dialog : public QDialog {
  Q_OBJECT

 public:
  // Lists files, deleted from a disk of layout, their names shown in names.
  Recover_dialog(const std::vector<kd::Deleted_file>& files, const kd::Layout& layout,
                 kd::Code_page names, QWidget* parent);

  // The chosen files, as indices into the files listed, in their order.
  QList<int> Chosen() const;
  // The user area (0..15) they come back under.
  uint8_t User() const;

 protected:
  void reject() override;

 private:
  // Each file's cell as the grid would list it under the user area chosen.
  void Show_names();

  const std::vector<kd::Deleted_file>& files_;
  const kd::Layout& layout_;
  kd::Code_page names_;
  QTableWidget* list_;
  QSpinBox* user_;
  QPushButton* ok_;
};

// The key a deleted file comes back under in user area user.
kd::Slot Key_under(const kd::Deleted_file& file, uint8_t user);
