// SPDX-License-Identifier: GPL-3.0-or-later
// "Блок N: OWNER": one block of the chosen disk, its bytes as the viewer's Байты tab shows
// them, typed over in hex and applied as one step of the history; what holds it, and on a
// quasi-disk its sectors' stored and computed checksums. A floppy's system area shows as
// the blocks before the directory (negative numbers), read only.
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <vector>

#include "kd/code_pages.h"

class Command_context;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The bytes, 16 a line; hex digits typed over them change them, nothing is inserted or
// deleted.
class Block_bytes_edit : public QPlainTextEdit {
  Q_OBJECT

 public:
  Block_bytes_edit();
  void Show(std::vector<uint8_t> bytes, kd::Code_page page, bool editable);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Edited() const { return edited_; }

 signals:
  void Edited_now();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Sets the nibble of the digit at the cursor and moves on to the next digit; false when
  // the cursor is on no digit.
  bool Type_digit(int value);

  std::vector<uint8_t> bytes_;
  kd::Code_page page_ = kd::Code_page::Cp1251;
  bool editable_ = false;
  bool edited_ = false;
};

class Block_view : public QDialog {
  Q_OBJECT

 public:
  Block_view(QWidget* parent, Command_context& context);
  // Shows block (from First_block() to the disk's last), as the document holds it now.
  void Show_block(int block);
  int Block() const { return block_; }
  // The first block shown: a floppy's system area comes before block 0.
  int First_block() const;

 protected:
  // Shows the block again when the window comes to the front unedited: an undo may have
  // changed it.
  void changeEvent(QEvent* event) override;

 private:
  void Apply();
  void Show_checksums();
  std::vector<uint8_t> Read_block() const;

  Command_context& context_;
  int block_ = 0;
  int file_start_ = -1;  // the first block of the file that holds this one
  Block_bytes_edit* bytes_ = nullptr;
  QLabel* owner_ = nullptr;
  QSpinBox* number_ = nullptr;
  QTableWidget* sums_ = nullptr;
  QCheckBox* keep_sums_ = nullptr;
  QPushButton *previous_ = nullptr, *next_ = nullptr, *file_start_button_ = nullptr, *apply_ = nullptr;
};
