// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewer.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/file_view.h"
#include "ui/ui_helpers.h"

namespace {

QPlainTextEdit* Read_only_text(const char* name) {
  auto* edit = new QPlainTextEdit;
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return edit;
}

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

  auto* tabs = new QTabWidget;
  tabs->setObjectName("View_tabs");
  tabs->addTab(text_ = Read_only_text("View_text"), tr("Текст"));
  tabs->addTab(bytes_ = Read_only_text("View_bytes"), tr("Байты"));
  if (!kd::Looks_like_text(records_)) tabs->setCurrentWidget(bytes_);

  auto* code_page_label = new QLabel(tr("Кодировка"));
  code_page_ = new QComboBox;
  code_page_->setObjectName("Code_page_box");
  code_page_->addItems({"1251", tr("КОИ-7")});
  code_page_label->setBuddy(code_page_);
  connect(code_page_, &QComboBox::currentIndexChanged, this, &Viewer::Show_in_code_page);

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
  choice->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addWidget(tabs);
  layout->addWidget(info);
  Show_in_code_page();
}

void Viewer::Show_title(kd::Code_page names) {
  setWindowTitle(tr("Просмотр: %1").arg(Host_name(key_, names)));
}

void Viewer::Show_in_code_page() {
  const auto page = code_page_->currentIndex() == 0 ? kd::Code_page::Cp1251 : kd::Code_page::Koi7;
  text_->setPlainText(From_ucs4(kd::View_text(records_, page)));
  bytes_->setPlainText(From_ucs4(kd::View_bytes(records_, page)));
}

bool Viewer::Shows_current(kd::KD_state& kd, int disk) const {
  if (disk != disk_) return true;  // another disk: nothing of it changed in view
  const int slot = kd::Listed_slot(kd, key_);
  return slot >= 0 && kd::File_bytes_of(kd, slot) == records_;
}
