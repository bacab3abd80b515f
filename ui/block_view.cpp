// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/block_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "kd/checksum.h"
#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/disk_map.h"
#include "kd/file_view.h"
#include "ui/command_context.h"
#include "ui/disk_map_window.h"
#include "ui/document.h"
#include "ui/main_controls.h"

namespace {

// Where View_bytes puts the hex digits of a line's bytes: byte i at Hex_column + 3 * i.
constexpr int Hex_column = 7;
constexpr int Bytes_per_line = 16;

QString From_ucs4(const std::u32string& text) {
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

QString Hex(int value) { return QString("%1").arg(value, 2, 16, QChar('0')).toUpper(); }

// The image offsets of a block's records; a record that lies outside the image is left out.
std::vector<int32_t> Record_offsets(const kd::KD_state& kd, int block) {
  std::vector<int32_t> offsets;
  for (int r = 0; r < kd.layout->records_per_block; ++r) {
    const int32_t at = kd.layout->record_offset(block, r);
    if (at >= 0 && at + kd::Record_size <= kd.layout->image_size) offsets.push_back(at);
  }
  return offsets;
}

}  // namespace

Block_bytes_edit::Block_bytes_edit() {
  setObjectName("Block_bytes");
  setReadOnly(true);  // typing goes through keyPressEvent alone
  setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void Block_bytes_edit::Show(std::vector<uint8_t> bytes, kd::Code_page page, bool editable) {
  bytes_ = std::move(bytes);
  page_ = page;
  editable_ = editable;
  edited_ = false;
  setPlainText(From_ucs4(kd::View_bytes(bytes_, page_)));
  // Wide enough for a whole line: scrolled sideways, the characters' column would hide.
  int widest = 0;
  for (const QString& line : toPlainText().split('\n')) widest = std::max(widest, fontMetrics().horizontalAdvance(line));
  setMinimumWidth(widest + static_cast<int>(2 * document()->documentMargin()) + 2 * frameWidth() +
                  verticalScrollBar()->sizeHint().width());
  QTextCursor at = textCursor();
  at.setPosition(Hex_column);
  setTextCursor(at);
}

void Block_bytes_edit::keyPressEvent(QKeyEvent* event) {
  bool is_hex = false;
  const int value = event->text().toInt(&is_hex, 16);
  if (event->text().size() == 1 && is_hex) {
    if (editable_ && Type_digit(value)) emit Edited_now();
    return;
  }
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
      event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->text().isEmpty() ||
      event->key() == Qt::Key_Escape)
    QPlainTextEdit::keyPressEvent(event);  // moving, selecting, copying, leaving
}

bool Block_bytes_edit::Type_digit(int value) {
  QTextCursor cursor = textCursor();
  const int line = cursor.blockNumber();
  const int column = std::max(cursor.positionInBlock(), Hex_column);
  const int byte = (column - Hex_column) / 3, nibble = (column - Hex_column) % 3;
  const size_t index = static_cast<size_t>(line * Bytes_per_line + byte);
  if (byte >= Bytes_per_line || nibble == 2 || index >= bytes_.size()) return false;
  uint8_t& b = bytes_[index];
  b = static_cast<uint8_t>(nibble == 0 ? (b & 0x0F) | value << 4 : (b & 0xF0) | value);
  edited_ = true;
  // The line again (its characters too), from this line's bytes and offset.
  const size_t start = static_cast<size_t>(line * Bytes_per_line);
  const std::vector<uint8_t> run(bytes_.begin() + static_cast<ptrdiff_t>(start),
                                 bytes_.begin() + static_cast<ptrdiff_t>(std::min(start + Bytes_per_line, bytes_.size())));
  QString text = From_ucs4(kd::View_bytes(run, page_)).section('\n', 0, 0);
  text.replace(0, 5, QString("%1").arg(start, 5, 16, QChar('0')).toUpper());
  const QTextBlock block = document()->findBlockByNumber(line);
  cursor.setPosition(block.position());
  cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  cursor.insertText(text);
  // On to the next digit: the byte's low one, else the next byte's high one, else the next line's.
  int next = nibble == 0 ? column + 1 : Hex_column + 3 * (byte + 1);
  int next_line = line;
  if (nibble == 1 && byte + 1 == Bytes_per_line && line + 1 < document()->blockCount()) {
    next_line = line + 1;
    next = Hex_column;
  } else if (nibble == 1 && byte + 1 == Bytes_per_line) {
    next = column;
  }
  cursor.setPosition(document()->findBlockByNumber(next_line).position() + next);
  setTextCursor(cursor);
  return true;
}

Block_view::Block_view(QWidget* parent, Command_context& context) : QDialog(parent), context_(context) {
  setObjectName("Block_view");
  resize(720, 560);
  bytes_ = new Block_bytes_edit;
  owner_ = new QLabel;
  owner_->setObjectName("Block_owner");
  owner_->setWordWrap(true);

  number_ = new QSpinBox;
  number_->setObjectName("Block_number");
  auto* number_label = new QLabel(tr("Блок"));
  number_label->setBuddy(number_);
  connect(number_, &QSpinBox::valueChanged, this, [this](int block) {
    if (block != block_) Show_block(block);
  });
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  previous_ = button("Previous_block", tr("Предыдущий"));
  next_ = button("Next_block", tr("Следующий"));
  file_start_button_ = button("File_start", tr("К началу файла"));
  apply_ = button("Apply_block", tr("Применить"));
  keep_sums_ = new QCheckBox(tr("Сохранить старые КС"));
  keep_sums_->setObjectName("Keep_checksums");
  connect(previous_, &QPushButton::clicked, this, [this] { Show_block(block_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { Show_block(block_ + 1); });
  connect(file_start_button_, &QPushButton::clicked, this, [this] { Show_block(file_start_); });
  connect(apply_, &QPushButton::clicked, this, &Block_view::Apply);
  connect(bytes_, &Block_bytes_edit::Edited_now, this, [this] { apply_->setEnabled(true); });

  sums_ = new QTableWidget(0, 4);
  sums_->setObjectName("Block_checksums");
  sums_->setHorizontalHeaderLabels({tr("Сектор"), tr("Записанная КС"), tr("Вычисленная КС"), ""});
  sums_->verticalHeader()->hide();
  sums_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sums_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* moves = new QHBoxLayout;
  moves->addWidget(number_label);
  for (QWidget* w : std::initializer_list<QWidget*>{number_, previous_, next_, file_start_button_}) moves->addWidget(w);
  moves->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(bytes_, 1);
  middle->addWidget(sums_);
  auto* actions = new QHBoxLayout;
  actions->addWidget(keep_sums_);
  actions->addStretch();
  actions->addWidget(apply_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(moves);
  layout->addWidget(owner_);
  layout->addLayout(middle, 1);
  layout->addLayout(actions);
}

int Block_view::First_block() const {
  const kd::Layout& layout = *context_.document.State().layout;
  return -layout.system_size / (layout.records_per_block * kd::Record_size);
}

std::vector<uint8_t> Block_view::Read_block() const {
  const kd::KD_state& kd = context_.document.State();
  std::vector<uint8_t> bytes;
  for (int32_t at : Record_offsets(kd, block_))
    bytes.insert(bytes.end(), kd.KD_image.begin() + at, kd.KD_image.begin() + at + kd::Record_size);
  return bytes;
}

void Block_view::Show_block(int block) {
  const kd::KD_state& kd = context_.document.State();
  kd::Disk_map map;
  kd::Map_blocks(kd, map);
  block_ = std::clamp(block, First_block(), map.count - 1);
  const bool system_area = block_ < 0;
  const QString owner = system_area ? tr("системная область")
                                    : Block_squares::Owner_text(kd, map, context_.controls.Names(), block_);
  setWindowTitle(tr("Блок %1: %2").arg(block_).arg(owner));
  owner_->setText(owner);
  const QSignalBlocker quiet(number_);
  number_->setRange(First_block(), map.count - 1);
  number_->setValue(block_);
  previous_->setEnabled(block_ > First_block());
  next_->setEnabled(block_ < map.count - 1);
  const bool in_file = !system_area && map.blocks[block_].use == kd::Block_use::File;
  file_start_ = in_file ? kd::File_blocks(kd, map.blocks[block_].slot).front() : -1;
  file_start_button_->setEnabled(in_file && file_start_ != block_);
  bytes_->Show(Read_block(), context_.controls.Names(), !system_area);
  apply_->setEnabled(false);
  keep_sums_->setEnabled(!system_area);
  Show_checksums();
}

void Block_view::Show_checksums() {
  const kd::KD_state& kd = context_.document.State();
  const bool shown = kd.layout->checksums && block_ >= 0;
  sums_->setVisible(shown);
  sums_->setRowCount(0);
  if (!shown) return;
  const int per_block = kd.layout->records_per_block;
  for (int r = 0; r < per_block; ++r) {
    const int s = block_ * per_block + r;
    if (s >= kd::Sector_count) break;
    const uint8_t* entry = &kd.KD_image[kd::Checksum_table + 2 * s];
    const uint8_t sum = kd::Sector_checksum(kd, s);
    const bool wrong = entry[0] != sum || entry[1] != sum;
    sums_->insertRow(r);
    const QStringList cells = {QString::number(s), Hex(entry[0]) + " " + Hex(entry[1]), Hex(sum),
                               wrong ? tr("неверна") : QString()};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (wrong) item->setForeground(Qt::red);
      sums_->setItem(r, c, item);
    }
  }
  // As wide as its columns, the wrong sectors' mark included.
  sums_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
  sums_->setFixedWidth(sums_->horizontalHeader()->length() + 2 * sums_->frameWidth());
}

void Block_view::Apply() {
  const std::vector<uint8_t> bytes = bytes_->Bytes();
  const bool keep_sums = keep_sums_->isChecked();
  context_.As_step(tr("правка блока %1").arg(block_), [&] {
    kd::KD_state& kd = context_.document.State();
    const std::vector<int32_t> offsets = Record_offsets(kd, block_);
    for (size_t r = 0; r < offsets.size(); ++r)
      std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(r * kd::Record_size), kd::Record_size,
                  kd.KD_image.begin() + offsets[r]);
    const int per_block = kd.layout->records_per_block;
    const int end = std::min((block_ + 1) * per_block, kd::Sector_count);
    for (int s = block_ * per_block; kd.layout->checksums && !keep_sums && s < end; ++s) {
      uint8_t* entry = &kd.KD_image[kd::Checksum_table + 2 * s];
      entry[0] = entry[1] = kd::Sector_checksum(kd, s);
    }
    kd.KD_changed = 1;
    kd::Read_dir_kd(kd);  // the directory's own blocks may have changed
    return true;
  });
  context_.controls.Show_directory();
  context_.controls.Enable_by_document();
  context_.controls.Refresh_map();
  Show_block(block_);
}

void Block_view::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !bytes_->Edited()) Show_block(block_);
  QDialog::changeEvent(event);
}
