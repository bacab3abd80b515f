// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ui_helpers.h"

#include <QAction>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QWidget>

QString From_cp1251(const std::string& bytes) {
  QStringDecoder decoder("windows-1251");
  return decoder(QByteArray::fromStdString(bytes));
}

std::string To_cp1251(const QString& text) {
  QStringEncoder encoder("windows-1251");
  QByteArray bytes = encoder(text);
  bytes.replace('\x1A', '?');  // what the encoder puts for a character it cannot hold
  return bytes.toStdString();
}

QPixmap Picture(const QString& name) {
  QImageReader reader(":/pictures/" + name + ".png", "png");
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

// Whether the label's text shows whole in its present size, measured as the label lays it out.
bool Fits(const QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, label->width(), 10000), flags, label->text());
  return needed.width() <= label->width() && needed.height() <= label->height();
}

// The room a word-wrapped label may grow into: rightwards to its parent's edge less the
// windows' 8-pixel margin, downwards to 4 pixels above the next control below it.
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
  return QRect(label->pos(), QPoint(right, bottom));
}

}  // namespace

void Press_with_enter(QPushButton* button) {
  button->installEventFilter(new Enter_presses_button(button));
}

void Widen_cut_labels(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    const bool fixed = label->minimumWidth() == label->maximumWidth();
    const QRect room = label->wordWrap() ? Room_of(label) : QRect(label->pos(), QSize(1000, 1000));
    for (int width = label->width(); !Fits(label) && width < room.width(); ++width) {
      if (fixed)
        label->setFixedWidth(width + 1);
      else
        label->resize(width + 1, label->height());
    }
    for (int height = label->height(); !Fits(label) && height < room.height(); ++height)
      label->resize(label->width(), height + 1);
  }
}
