// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ui_helpers.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>

#include "kd/names.h"

QString Host_name(const kd::Slot& key, kd::Code_page page) {
  return Shown_text(kd::Default_host_name(key), page);
}

QString Name_with_user(const kd::Slot& key, kd::Code_page page) {
  return QString::number(key[kd::User_byte], 16).toUpper() + ":" + Host_name(key, page);
}

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString After_last_slash(const QString& path, bool whole_if_none) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash >= 1) return path.mid(slash + 1);
  return whole_if_none ? path : QString();
}

// By the core's tables, as kdtool converts: a converter of Qt's would load ICU's tables at
// start for the grid's first text.
QString Shown_text(const std::string& bytes, kd::Code_page page) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char byte : bytes)
    text += QChar(static_cast<char16_t>(kd::Shown_character(static_cast<uint8_t>(byte), page)));
  return text;
}

std::string Typed_text(const QString& text, kd::Code_page page) {
  std::string bytes;
  for (char32_t c : text.toUcs4()) bytes += static_cast<char>(kd::Typed_byte(c, page).value_or('?'));
  return bytes;
}

QString Cp1251_printable() {
  std::string bytes;
  for (int b = 0x20; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  QString text;
  for (QChar c : Shown_text(bytes, kd::Code_page::Cp1251))
    if (c.isPrint() && c != QChar::ReplacementCharacter) text += c;
  return text;
}

namespace {

// Each character's advance as one glyph: no text is laid out and shaped for it.
bool One_width(const QFont& font, const QString& characters) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(characters.front());
  return std::all_of(characters.begin(), characters.end(),
                     [&](QChar c) { return metrics.horizontalAdvance(c) == width; });
}

}  // namespace

QFont Name_font() {
  QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  system.setPixelSize(13);
  const QString characters = Cp1251_printable();
  if (One_width(system, characters)) return system;
  for (const char* family : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "FreeMono"}) {
    QFont font(family);
    font.setPixelSize(13);
    if (QFontInfo(font).family() == family && One_width(font, characters)) return font;
  }
  return system;
}

QPixmap Picture(const QString& name) {
  QImageReader reader(":/pictures/" + name + ".bmp", "bmp");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

namespace {

QStringList Hint_parts(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  if (bar < 0) return {hint, hint};
  return {hint.left(bar), hint.mid(bar + 1)};
}

}  // namespace

void Set_hint(QWidget* widget, const QString& hint) {
  const QStringList parts = Hint_parts(hint);
  widget->setToolTip(parts[0]);
  widget->setStatusTip(parts[1]);
}

void Set_hint(QAction* action, const QString& hint) {
  const QStringList parts = Hint_parts(hint);
  action->setToolTip(parts[0]);
  action->setStatusTip(parts[1]);
}

namespace {

class Enter_presses_button : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    auto* button = static_cast<QPushButton*>(watched);
    if (button->isEnabled()) button->click();
    return true;
  }
};

constexpr int Smallest_text_pixels = 9;

// The size the label's text needs at its present width, measured as the label lays it out.
QSize Needs(const QLabel* label) {
  const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
  return label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), flags, label->text()).size();
}

bool Fits(const QLabel* label) {
  const QSize needs = Needs(label);
  return needs.width() <= label->width() && needs.height() <= label->height();
}

// The room a label may grow into: rightwards to its parent's edge less the windows' 8-pixel
// margin, downwards to 4 pixels above the next control below it.
QRect Room_of(const QLabel* label) {
  const QWidget* parent = label->parentWidget();
  if (!parent) return label->geometry();
  const int right = parent->width() - 8;
  int bottom = parent->height() - 4;
  for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect place = other->geometry();
    if (other != label && place.top() >= label->geometry().bottom() && place.left() <= right &&
        place.right() >= label->x())
      bottom = std::min(bottom, place.top() - 4);
  }
  return QRect(label->pos(), QPoint(std::max(right, label->geometry().right()),
                                    std::max(bottom, label->geometry().bottom())));
}

// Grows the label within its room: wider first (a word-wrapped text then takes fewer lines),
// only as wide as its text needs, then taller.
void Grow_to_fit(QLabel* label, const QRect& room) {
  const bool fixed = label->minimumWidth() == label->maximumWidth();
  const auto too_narrow = [label] {
    const QSize needs = Needs(label);
    return needs.width() > label->width() || (label->wordWrap() && needs.height() > label->height());
  };
  for (int width = label->width(); too_narrow() && width < room.width(); ++width) {
    if (fixed)
      label->setFixedWidth(width + 1);
    else
      label->resize(width + 1, label->height());
  }
  for (int height = label->height(); !Fits(label) && height < room.height(); ++height)
    label->resize(label->width(), height + 1);
}

}  // namespace

void Press_with_enter(QPushButton* button) {
  button->installEventFilter(new Enter_presses_button(button));
}

bool Text_fits(const QPushButton* button, const QFont& font) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  return QFontMetrics(font).horizontalAdvance(button->text()) <= std::min(room.width(), button->width() - 8);
}

void Fit_texts(QWidget* window) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    for (QFont font = button->font(); !Text_fits(button, font) && font.pixelSize() > Smallest_text_pixels;) {
      font.setPixelSize(font.pixelSize() - 1);
      button->setFont(font);
    }
  }
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    const QRect room = Room_of(label);
    Grow_to_fit(label, room);
    // A font taller or wider than the window was drawn for: a smaller size shows the text
    // whole rather than cut.
    for (QFont font = label->font(); !Fits(label) && font.pixelSize() > Smallest_text_pixels;) {
      font.setPixelSize(font.pixelSize() - 1);
      label->setFont(font);
      Grow_to_fit(label, room);
    }
  }
}
