// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/disk_map_window.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "ui/ui_helpers.h"

namespace {

// Files' colours: hues a golden angle apart, none red (a wrong checksum's frame is red),
// alternately lighter and darker, none grey.
constexpr int Palette_size = 24;
// The remainder keeps the hue in 30 to 329, so both ends of the circle, where red lies, are left
// out. Index 3 gives 412 % 300 + 30 = hue 142, with the odd index's saturation of 150 and, as a
// multiple of 3, the darker value of 205.
QColor Palette_colour(int index) {
  return QColor::fromHsv(30 + static_cast<int>(index * 137.508) % 300, index % 2 ? 150 : 110, index % 3 ? 235 : 205);
}

const QColor Directory_colour(160, 160, 160);
const QColor Free_colour(Qt::white);
const QColor Claimed_twice_colour(Qt::black);
QColor Selected_shade_of(const QColor& colour) { return colour.darker(175); }

// A block's square: its fill, a grey grid line round it, a red frame for a wrong checksum.
void Draw_square(QPainter& painter, const QRect& square, const QColor& fill, bool framed_red) {
  painter.fillRect(square, fill);
  painter.setPen(QColor(200, 200, 200));
  painter.drawRect(square);
  if (framed_red) {
    painter.setPen(QPen(Qt::red, 2));
    painter.drawRect(square.adjusted(2, 2, -1, -1));
  }
}

// The chosen square's mark, a dotted frame inside its grid line.
void Draw_chosen(QPainter& painter, const QRect& square) {
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(square.adjusted(1, 1, -1, -1));
}

// A square of the key, as the map draws a block.
QPixmap Key_picture(const QColor& fill, bool framed_red) {
  QPixmap picture(Block_squares::Square + 1, Block_squares::Square + 1);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  Draw_square(painter, {0, 0, Block_squares::Square, Block_squares::Square}, fill, framed_red);
  return picture;
}

// The key's entry in the layout: its square, and the word; the square's label.
QLabel* Add_key_entry(QHBoxLayout* key, const QString& word, const QColor& fill, bool framed_red) {
  auto* square = new QLabel;
  square->setObjectName("Key_square");
  square->setPixmap(Key_picture(fill, framed_red));
  auto* entry = new QHBoxLayout;
  entry->setSpacing(4);
  entry->addWidget(square);
  entry->addWidget(new QLabel(word));
  key->addLayout(entry);
  return square;
}

// The bytes are copied, so a key kept in colour_of_file_ still names its file after a rescan has
// moved the entries.
QByteArray Key_of(const kd::Slot& entry) {
  return {reinterpret_cast<const char*>(entry.data()), kd::File_key_size};
}

QString Names_of(const kd::KD_state& kd, kd::Code_page page, const std::vector<int>& files) {
  QStringList names;
  for (int slot : files) names << Name_with_user(kd.File_tab[slot], page);
  return names.join(", ");
}

}  // namespace

Block_squares::Block_squares(QWidget* parent) : QWidget(parent) {
  setObjectName("Block_squares");
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void Block_squares::Show(const kd::KD_state& kd, kd::Code_page names, const QList<int>& selected) {
  kd_ = &kd;
  names_ = names;
  kd::Map_blocks(kd, map_);
  selected_ = selected;
  Choose_colours();
  const int rows = (map_.count + Per_row - 1) / Per_row;
  setFixedSize(Per_row * Square + 1, rows * Square + 1);
  update();
}

// Changes only which blocks are darker: the map and the colours stay as the last Show made them.
void Block_squares::Show_selection(const QList<int>& selected) {
  selected_ = selected;
  update();
}

QColor Block_squares::Selected_shade() const {
  for (int slot : selected_)
    if (slot_colours_.value(slot, -1) >= 0) return Selected_shade_of(Palette_colour(slot_colours_[slot]));
  return Selected_shade_of(Palette_colour(0));
}

// Goes down the listing once, keeping each file's earlier colour where it can, so that colours do
// not jump when files are added or deleted. Keys of files that are gone stay in colour_of_file_
// and still count as taken.
void Block_squares::Choose_colours() {
  // A colour for a file: the first no file has and neither neighbour shows, else the first
  // neither neighbour shows.
  const auto free_colour = [this](int before, int next) {
    const QList<int> taken = colour_of_file_.values();
    int fallback = -1;
    for (int c = 0; c < Palette_size; ++c) {
      if (c == before || c == next) continue;
      if (!taken.contains(c)) return c;
      // Used once every colour is taken. Two neighbours rule out at most 2 of the 24 colours, so a
      // fallback is always found: between colours 0 and 1 it is 2.
      if (fallback < 0) fallback = c;
    }
    return fallback;
  };
  // -1 marks a slot without a listed file. It equals no palette index, so such a neighbour rules
  // out nothing.
  slot_colours_ = QList<int>(kd::Max_dir_entries, -1);
  for (int l = 0; l < kd_->layout->dir_entries; ++l) {
    if (!kd::Slot_is_listed(*kd_, l)) continue;
    const QByteArray key = Key_of(kd_->File_tab[l]);
    const int before = l > 0 ? slot_colours_[l - 1] : -1;
    const bool next_listed = l + 1 < kd_->layout->dir_entries && kd::Slot_is_listed(*kd_, l + 1);
    // The next slot has no colour in this pass yet, so the one remembered from earlier is avoided.
    // A new file there gives -1 and chooses around this one at its own turn.
    const int next = next_listed ? colour_of_file_.value(Key_of(kd_->File_tab[l + 1]), -1) : -1;
    int colour = colour_of_file_.value(key, -1);
    // A remembered colour is given up only when the slot before already shows it, which can happen
    // once colours repeat and the listing order changes.
    if (colour < 0 || colour == before) colour_of_file_[key] = colour = free_colour(before, next);
    slot_colours_[l] = colour;
  }
}

QColor Block_squares::Fill(int block) const {
  const kd::Block_owner& owner = map_.blocks[block];
  switch (owner.use) {
    case kd::Block_use::Directory: return Directory_colour;
    case kd::Block_use::Free: return Free_colour;
    case kd::Block_use::Files: return Claimed_twice_colour;
    case kd::Block_use::Unlisted: return QColor(96, 96, 96);
    case kd::Block_use::File: break;
  }
  const QColor colour = Palette_colour(slot_colours_.value(owner.slot, 0));
  return selected_.contains(owner.slot) ? Selected_shade_of(colour) : colour;
}

QString Block_squares::Owner_text(const kd::KD_state& kd, const kd::Disk_map& map, kd::Code_page names,
                                  int block) {
  const kd::Block_owner& owner = map.blocks[block];
  switch (owner.use) {
    case kd::Block_use::Directory: return tr("каталог");
    case kd::Block_use::Free: return tr("свободен");
    case kd::Block_use::Files: return tr("занят файлами %1").arg(Names_of(kd, names, kd::Claimants(kd, block)));
    case kd::Block_use::Unlisted: return tr("занят файлом без начала");
    case kd::Block_use::File: break;
  }
  QString text = Name_with_user(kd.File_tab[owner.slot], names);
  // The file's records in this block: its place among the file's blocks, extent after extent.
  const std::vector<int> blocks = kd::File_blocks(kd, owner.slot);
  const auto at = std::find(blocks.begin(), blocks.end(), block) - blocks.begin();
  const int per_block = kd.layout->records_per_block;
  const int first = static_cast<int>(at) * per_block;
  const int last = std::min<int>(first + per_block, static_cast<int>(kd::File_records(kd, owner.slot))) - 1;
  if (last >= first) text += tr(", записи %1-%2").arg(first).arg(last);
  return text;
}

QString Block_squares::Tip(int block) const {
  QString text = tr("Блок %1: ").arg(block) + Owner_text(*kd_, map_, names_, block);
  if (map_.blocks[block].wrong_checksum) {
    QStringList sectors;
    for (int sector : kd::Wrong_sectors(*kd_))
      if (sector / kd_->layout->records_per_block == block) sectors << QString::number(sector);
    text += tr(", неверная КС в секторах %1").arg(sectors.join(", "));
  }
  return text;
}

int Block_squares::Block_at(QPoint at) const {
  // Negative points are refused first because -5 / 16 is 0 and would hit the first row. The
  // outline's pixel at x = 256 would otherwise count as column 16, the first block of the next
  // row.
  if (at.x() < 0 || at.y() < 0 || at.x() >= Per_row * Square) return -1;
  const int block = at.y() / Square * Per_row + at.x() / Square;
  // The last row may be partly empty, and points below it also give a number past the map.
  return block < map_.count ? block : -1;
}

void Block_squares::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int b = 0; b < map_.count; ++b) {
    const QRect square((b % Per_row) * Square, (b / Per_row) * Square, Square, Square);
    Draw_square(painter, square, Fill(b), map_.blocks[b].wrong_checksum);
    if (b == chosen_) Draw_chosen(painter, square);
  }
}

void Block_squares::mousePressEvent(QMouseEvent* event) {
  const int block = Block_at(event->position().toPoint());
  if (block >= 0) Choose(block);
  if (event->button() == Qt::LeftButton && block >= 0 && map_.blocks[block].use == kd::Block_use::File)
    emit File_clicked(map_.blocks[block].slot);
}

void Block_squares::mouseDoubleClickEvent(QMouseEvent* event) {
  const int block = Block_at(event->position().toPoint());
  if (event->button() == Qt::LeftButton && block >= 0) emit Block_opened(block);
}

void Block_squares::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1
                 : event->key() == Qt::Key_Up   ? -Per_row
                 : event->key() == Qt::Key_Down ? Per_row : 0;
  if (step != 0 && chosen_ + step >= 0 && chosen_ + step < map_.count) {
    Choose(chosen_ + step);
  } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && chosen_ < map_.count) {
    emit Block_opened(chosen_);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void Block_squares::Choose(int block) {
  chosen_ = block;
  update();
}

bool Block_squares::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int block = Block_at(help->pos());
    if (block < 0) {
      // Hides a tip still open from a block when the pointer rests on the empty part of the last
      // row.
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), Tip(block), this);
    }
    return true;
  }
  return QWidget::event(event);
}

Disk_map_window::Disk_map_window(QWidget* parent) : QDialog(parent) {
  setObjectName("Disk_map");
  setAttribute(Qt::WA_DeleteOnClose);
  squares_ = new Block_squares(this);
  connect(squares_, &Block_squares::Block_opened, this, &Disk_map_window::Block_opened);
  legend_ = new QLabel(this);
  legend_->setObjectName("Map_legend");
  auto* key = new QHBoxLayout;
  key->setSpacing(12);
  Add_key_entry(key, tr("каталог"), Directory_colour, false);
  Add_key_entry(key, tr("свободен"), Free_colour, false);
  Add_key_entry(key, tr("занят дважды"), Claimed_twice_colour, false);
  Add_key_entry(key, tr("неверная КС"), Free_colour, true);
  selected_key_ = Add_key_entry(key, tr("выбран"), squares_->Selected_shade(), false);
  key->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(squares_);
  layout->addLayout(key);
  layout->addWidget(legend_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Disk_map_window::Place_beside(const QWidget& window) {
  const QRect beside = window.frameGeometry();
  const QRect screen = window.screen()->availableGeometry();
  // The map's frame is not known before it is shown: the window's own is a fair guess.
  const QSize size = sizeHint() + window.frameGeometry().size() - window.size();
  const int right_of = beside.right() + 1, left_of = beside.left() - size.width();
  const int screen_end = screen.left() + screen.width();
  int left = screen_end - size.width();  // no room beside: over the window's buttons
  if (right_of + size.width() <= screen_end) {
    left = right_of;
  } else if (left_of >= screen.left()) {
    left = left_of;
  }
  move(left, std::max(screen.top(), std::min(beside.top(), screen.top() + screen.height() - size.height())));
}

void Disk_map_window::Show_selection(const QList<int>& selected) {
  squares_->Show_selection(selected);
  selected_key_->setPixmap(Key_picture(squares_->Selected_shade(), false));
}

void Disk_map_window::Show(const kd::KD_state& kd, kd::Code_page names, const QString& name,
                           const QList<int>& selected) {
  setWindowTitle(name.isEmpty() ? tr("Карта диска") : tr("Карта диска: %1").arg(name));
  squares_->Show(kd, names, selected);
  Show_selection(selected);
  const kd::Free_space free = kd::Free_space_of(squares_->Map());
  legend_->setText(tr("Занято %1, свободно %2 блоков, участков свободного места: %3")
                       .arg(squares_->Map().count - 2 - free.blocks)
                       .arg(free.blocks)
                       .arg(free.runs));
}
