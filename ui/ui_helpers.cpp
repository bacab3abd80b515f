#include "ui/ui_helpers.h"

#include <QAction>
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
