// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form_ren.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kd/rename_input.h"
#include "ui/ui_helpers.h"

// Builds and runs the modal rename dialog, which edits the key in Cur_entry in place. Each show
// loads the fields from that key; typing then passes through the event filter and textEdited,
// where kd::Key_press_filter handles the inserted characters, and Make_fn rebuilds the result and
// the OK button's state. offered_ holds the key text from the start of the run, edit_text_ the
// field text to compare the next edit with. The caller fills Cur_entry before showing the dialog
// and reads it after result 1; cancelling does not put the old key back.
TForm1::TForm1(kd::KD_state& kd, QWidget* parent) : QDialog(parent), kd_(kd) {
  setObjectName("Form1");
  setWindowTitle(tr("Переименование файла"));
  setFixedSize(300, 200);
  QFont sans = font();
  sans.setPixelSize(11);
  setFont(sans);
  const QFont fixed = Name_font();

  auto label = [this](const char* name, const QString& text, QRect place) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setGeometry(place);
  };
  auto edit = [&](const char* name, QRect place, bool read_only) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(place);
    e->setFont(fixed);
    e->setReadOnly(read_only);
    return e;
  };
  auto button = [this](const char* name, const QString& text, const QString& hint, QRect place,
                       int result) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setAutoDefault(false);  // Enter in FN_edit is a typed character
    Press_with_enter(b);
    Set_hint(b, hint);
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
  };
  label("Label1", tr("Первоначальное имя файла"), {40, 8, 143, 13});
  FN_start = edit("FN_start", {40, 24, 145, 24}, true);
  label("Label2", tr("Ввод нового имени файла"), {40, 64, 133, 13});
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(8, 80, 32, 24);  // 33 would overlap FN_edit by a pixel
  ComboBox1->setFont(fixed);
  Set_hint(ComboBox1, tr("USER"));
  // The box is 32 pixels wide: a narrow arrow leaves its digit room to show whole.
  ComboBox1->setStyleSheet(
      "QComboBox { padding: 0px 0px 0px 3px; } "
      "QComboBox::drop-down { width: 12px; }");
  // An item's index is its user number, shown as one hex digit: index 10 reads "A".
  for (int user = 0; user < 16; ++user) ComboBox1->addItem(QString::number(user, 16).toUpper());
  connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
  FN_edit = edit("FN_edit", {40, 80, 145, 24}, false);
  FN_edit->installEventFilter(this);
  connect(FN_edit, &QLineEdit::textEdited, this, &TForm1::FN_editTextEdited);
  FN_OK = button("FN_OK", tr("Изменить"), tr("Переименовать файл"), {200, 80, 81, 25}, 1);
  FN_OK->setEnabled(false);
  label("Label3", tr("Результат ввода "), {40, 120, 88, 13});
  FN_end = edit("FN_end", {40, 136, 145, 24}, true);
  FN_NO = button("FN_NO", tr("Отмена"), tr("Не переименовывать файл"), {200, 136, 81, 25}, 2);

  setTabOrder(FN_edit, FN_OK);
  setTabOrder(FN_OK, FN_NO);
  setTabOrder(FN_NO, FN_start);
  setTabOrder(FN_start, FN_end);
  setTabOrder(FN_end, ComboBox1);
  Fit_texts(this);
}

void TForm1::showEvent(QShowEvent* event) {
  // The dialog is shown again for later renames, so what the last run left is cleared first.
  FN_end->clear();
  FN_OK->setEnabled(false);
  FormActivate();
  FN_edit->setFocus();
  QDialog::showEvent(event);
}

void TForm1::FormActivate() {
  const kd::Slot& cur = kd_.Cur_entry();
  offered_ = kd::Key_text(cur);
  FN_start->setText(Shown_text(offered_, names_));
  ComboBox1->setCurrentIndex(cur[kd::User_byte] & 0x0F);
  FN_edit->setText(Shown_text(kd::Input_text(cur), names_));
  edit_text_ = FN_edit->text();
}

void TForm1::ComboBox1Change(int index) {
  kd_.Cur_entry()[kd::User_byte] = static_cast<uint8_t>(index);
  Make_fn();
}

void TForm1::Make_fn() {
  const auto result = kd::Make_fn(kd_.Cur_entry(), Typed_text(FN_edit->text(), names_), offered_);
  FN_end->setText(Shown_text(result.result_text, names_));
  FN_OK->setEnabled(result.ok_enabled);
}

bool TForm1::FN_editKeyPress(QKeyEvent* event) {
  // Tab moves the focus and Delete deletes, though X11 gives them the texts "\t" and "\x7f".
  const int key = event->key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete) return false;
  // Ctrl+V pastes, though its text is ^V: what it pastes is filtered as FN_editTextEdited
  // filters any text put into the field.
  if (event->matches(QKeySequence::Paste)) return false;
  const QString typed = event->text();
  if (typed.size() != 1) return false;
  const QChar filtered = Filtered(typed[0]);
  if (filtered == '\b') return false;  // backspace keeps its own work
  FN_edit->insert(filtered);
  return true;
}

QChar TForm1::Filtered(QChar c) const {
  return QChar(static_cast<char16_t>(kd::Shown_character(kd::Typed_key(c.unicode(), names_), names_)));
}

void TForm1::FN_editTextEdited(const QString& text) {
  // Whatever the person put into the field (pasted, dropped, from its menu) is filtered as
  // if typed, character by character, and the name is rebuilt at once.
  qsizetype same_start = 0;
  while (same_start < text.size() && same_start < edit_text_.size() &&
         text[same_start] == edit_text_[same_start])
    ++same_start;
  qsizetype same_end = 0;
  while (same_end < text.size() - same_start && same_end < edit_text_.size() - same_start &&
         text[text.size() - 1 - same_end] == edit_text_[edit_text_.size() - 1 - same_end])
    ++same_end;
  const QString inserted = text.mid(same_start, text.size() - same_start - same_end);
  QString filtered;
  for (const QChar c : inserted) {
    const QChar typed = Filtered(c);
    if (typed != '\b') filtered += typed;  // a backspace only deletes when typed
  }
  if (filtered != inserted) {
    const QString result = text.left(same_start) + filtered + text.right(same_end);
    FN_edit->setText(result);
    FN_edit->setCursorPosition(static_cast<int>(same_start + filtered.size()));
  }
  edit_text_ = FN_edit->text();
  Make_fn();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // True tells Qt the press is handled, so FN_edit does not insert the raw character as well.
  if (watched == FN_edit && event->type() == QEvent::KeyPress)
    return FN_editKeyPress(static_cast<QKeyEvent*>(event));
  if (watched == FN_edit && event->type() == QEvent::KeyRelease) Make_fn();  // FN_editKeyUp
  return QDialog::eventFilter(watched, event);
}

// Escape and the close box end here; QDialog's own reject would give 0, not the 2 that Rename
// reports as a cancel.
void TForm1::reject() { done(2); }
