#include "ui/ui_helpers.h"

#include <QAction>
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

// Whether the label's text shows whole in its present size.
bool Fits(const QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  if (!label->wordWrap()) return metrics.horizontalAdvance(label->text()) <= label->width();
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
  return needed.width() <= label->width() && needed.height() <= label->height();
}

}  // namespace

void Press_with_enter(QPushButton* button) {
  button->installEventFilter(new Enter_presses_button(button));
}

void Widen_cut_labels(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    const bool fixed = label->minimumWidth() == label->maximumWidth();
    // A word-wrapped label grows no wider than its parent allows, then grows downwards.
    const int widest = label->wordWrap() && label->parentWidget()
                           ? label->parentWidget()->width() - label->x()
                           : 1000;
    for (int width = label->width(); !Fits(label) && width < widest; ++width) {
      if (fixed)
        label->setFixedWidth(width + 1);
      else
        label->resize(width + 1, label->height());
    }
    for (int height = label->height(); !Fits(label) && height < 1000; ++height)
      label->resize(label->width(), height + 1);
  }
}
