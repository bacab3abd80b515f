// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewer.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/disasm_8080.h"
#include "kd/file_view.h"
#include "kd/host_writer.h"
#include "ui/ui_helpers.h"

namespace {

// The editor is made without a parent; addTab() later hands its ownership to the tab widget.
QPlainTextEdit* Read_only_text(const char* name) {
  auto* edit = new QPlainTextEdit;
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return edit;
}

// The length is passed explicitly, so a zero character inside the text does not end it early.
QString From_ucs4(const std::u32string& text) {
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Viewer::Viewer(QWidget* parent, kd::KD_state& kd, int slot, int disk, kd::Code_page names)
    : QDialog(parent), disk_(disk), key_(kd.File_tab[slot]), records_(kd::File_bytes_of(kd, slot)) {
  setObjectName("Viewer");
  setAttribute(Qt::WA_DeleteOnClose);
  Show_title(names);
  resize(640, 420);

  tabs_ = new QTabWidget;
  tabs_->setObjectName("View_tabs");
  tabs_->addTab(text_ = Read_only_text("View_text"), tr("Текст"));
  tabs_->addTab(bytes_ = Read_only_text("View_bytes"), tr("Байты"));
  tabs_->addTab(listing_ = Read_only_text("View_8080"), tr("8080"));
  if (!kd::Looks_like_text(records_)) tabs_->setCurrentWidget(bytes_);

  auto* code_page_label = new QLabel(tr("Кодировка"));
  code_page_ = new QComboBox;
  code_page_->setObjectName("Code_page_box");
  code_page_->addItems({"1251", tr("КОИ-7")});
  code_page_label->setBuddy(code_page_);
  connect(code_page_, &QComboBox::currentIndexChanged, this, &Viewer::Show_in_code_page);

  auto* origin_label = new QLabel(tr("Адрес загрузки (hex)"));
  origin_ = new QLineEdit(QString::number(kd::Com_origin, 16).rightJustified(4, '0').toUpper());
  origin_->setObjectName("Origin_edit");
  origin_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{1,4}"), origin_));
  origin_->setMaximumWidth(origin_->fontMetrics().horizontalAdvance("FFFF") * 2);
  origin_label->setBuddy(origin_);
  connect(origin_, &QLineEdit::textChanged, this, &Viewer::Show_listing);

  auto* save = new QPushButton(tr("Сохранить как показано…"));
  save->setObjectName("Save_as_shown");
  save->setAutoDefault(false);
  connect(save, &QPushButton::clicked, this, &Viewer::Save_as_shown);

  QStringList blocks;
  for (int block : kd::File_blocks(kd, slot)) blocks << QString::number(block);
  auto* info = new QLabel(tr("Записей: %1 (%2 байт), блоки: %3")
                              .arg(records_.size() / kd::Record_size)
                              .arg(records_.size())
                              .arg(blocks.join(", ")));
  info->setObjectName("View_info");
  info->setWordWrap(true);

  auto* choice = new QHBoxLayout;
  choice->addWidget(code_page_label);
  choice->addWidget(code_page_);
  choice->addSpacing(12);
  choice->addWidget(origin_label);
  choice->addWidget(origin_);
  choice->addStretch();
  choice->addWidget(save);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addWidget(tabs_);
  layout->addWidget(info);
  Show_in_code_page();
}

void Viewer::Show_title(kd::Code_page names) {
  setWindowTitle(tr("Просмотр: %1").arg(Host_name(key_, names)));
}

kd::Code_page Viewer::Page() const {
  return code_page_->currentIndex() == 0 ? kd::Code_page::Cp1251 : kd::Code_page::Koi7;
}

void Viewer::Show_in_code_page() {
  text_->setPlainText(From_ucs4(kd::View_text(records_, Page())));
  bytes_->setPlainText(From_ucs4(kd::View_bytes(records_, Page())));
  Show_listing();
}

void Viewer::Show_listing() {
  const auto origin = static_cast<uint16_t>(origin_->text().toUInt(nullptr, 16));
  listing_->setPlainText(From_ucs4(kd::Disassemble_8080(records_, origin, Page())));
}

void Viewer::Save_as_shown() {
  const auto* shown = static_cast<QPlainTextEdit*>(tabs_->currentWidget());
  const QString suffix = shown == listing_ ? ".asm" : ".txt";
  const QString path = query_->Choose_save_file(Host_name(key_, kd::Code_page::Cp1251) + suffix, {});
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) &&
      !query_->Ask_yes_no(tr("Файл %1 уже есть. Заменить?").arg(After_last_slash(path, true)),
                          tr("Замена файла"), false))
    return;
  const QByteArray text = shown->toPlainText().toUtf8();
  try {
    kd::Write_host_file(Local(path), reinterpret_cast<const uint8_t*>(text.data()), static_cast<size_t>(text.size()));
  } catch (const std::runtime_error& e) {  // kd::Host_error
    query_->Show_error(QString::fromStdString(e.what()));
  }
}

bool Viewer::Shows_current(kd::KD_state& kd, int disk) const {
  if (disk != disk_) return true;  // another disk: nothing of it changed in view
  // The slot is looked up again by key, not remembered from the constructor; a negative result
  // means the file is no longer listed, and is tested before the slot is used.
  const int slot = kd::Listed_slot(kd, key_);
  return slot >= 0 && kd::File_bytes_of(kd, slot) == records_;
}
