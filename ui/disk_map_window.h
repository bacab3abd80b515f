// SPDX-License-Identifier: GPL-3.0-or-later
// "Карта диска": every block of the disk shown, as a square of 16 x 16 pixels, 16 a row:
// the directory grey, free blocks white, each file in a colour of its own, a block claimed
// twice black, a wrong checksum framed red, the selected files' blocks darker, and a key of
// these colours. A click on a file's block asks for that file to be selected; a double click
// on a square, or Enter on the chosen one, asks for that block to be opened.
// No historical names: all ours.
#pragma once

#include <QDialog>
#include <QHash>
#include <memory>

#include "kd/code_pages.h"
#include "kd/disk_map.h"

class QLabel;

// The squares, drawn from the map the window last showed.
class Block_squares : public QWidget {
  Q_OBJECT

 public:
  explicit Block_squares(QWidget* parent);

  // Shows the blocks of kd, with the selected slots' blocks darker; the tips name files in
  // names.
  void Show(const kd::KD_state& kd, kd::Code_page names, const QList<int>& selected);
  void Show_selection(const QList<int>& selected);

  // The shade of the first selected file's blocks; with none selected, of the first colour.
  QColor Selected_shade() const;
  // What a square shows: its fill, whether it is framed red, its tool tip.
  QColor Fill(int block) const;
  bool Framed_red(int block) const { return map_.blocks[block].wrong_checksum; }
  QString Tip(int block) const;
  // What holds a block of map, in words: каталог, свободен, a file (named in names) with its
  // records there, the files that claim it.
  static QString Owner_text(const kd::KD_state& kd, const kd::Disk_map& map, kd::Code_page names, int block);
  // The square that Enter opens, marked; the arrow keys move it.
  int Chosen() const { return chosen_; }
  void Choose(int block);
  // The block under a point of the widget, or -1.
  int Block_at(QPoint at) const;
  const kd::Disk_map& Map() const { return map_; }

  static constexpr int Square = 16, Per_row = 16;

 signals:
  // A file's block was clicked: the file's listed slot.
  void File_clicked(int slot);
  void Block_opened(int block);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Each file's colour, by its name and user, kept while the window lives; no two files
  // next to each other in the listing share one.
  void Choose_colours();

  const kd::KD_state* kd_ = nullptr;
  kd::Code_page names_ = kd::Code_page::Cp1251;
  kd::Disk_map map_;
  QList<int> selected_;
  QHash<QByteArray, int> colour_of_file_;  // file key to an index into the palette
  QList<int> slot_colours_;                // the palette index of each listed slot
  int chosen_ = 0;
};

class Disk_map_window : public QDialog {
  Q_OBJECT

 public:
  explicit Disk_map_window(QWidget* parent);

  // Shows the disk of kd, its files named in names, "Карта диска: " + name in the title (no
  // name: the title alone).
  void Show(const kd::KD_state& kd, kd::Code_page names, const QString& name, const QList<int>& selected);
  // Moves the map beside window, clear of its grid: right of it where the screen has room,
  // else left of it, else at the screen's right edge, over the window's buttons.
  void Place_beside(const QWidget& window);
  // The selected files' blocks darker, the key's "выбран" in their shade.
  void Show_selection(const QList<int>& selected);
  Block_squares& Squares() { return *squares_; }

 signals:
  // A square was double-clicked, or Enter pressed on the chosen one.
  void Block_opened(int block);

 private:
  Block_squares* squares_ = nullptr;
  QLabel* legend_ = nullptr;
  QLabel* selected_key_ = nullptr;  // the key's square of the selected files' shade
};
