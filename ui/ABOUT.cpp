// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ABOUT.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "ui/ui_helpers.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(tr("About"));
  setFixedSize(298, 216);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  QFont sans = font();
  sans.setPixelSize(11);
  setFont(sans);
  QPalette black_text = palette();
  black_text.setColor(QPalette::WindowText, Qt::black);
  setPalette(black_text);

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setGeometry(8, 8, 281, 161);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto label = [panel](const char* name, const QString& text, QRect place, bool wrap) {
    auto* l = new QLabel(text, panel);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
  };
  label("ProgramIcon", "", {8, 8, 65, 57}, false)->setPixmap(Picture("icon"));
  label("ProductName", tr("Редактор образов квазидиска Вектор-06Ц"), {88, 8, 154, 26}, true);
  label("Version", tr("Версия %1, 2026").arg(KVASAR_VERSION), {88, 40, 148, 13}, false);
  label("Copyright", "kvasar", {8, 80, 44, 13}, false);
  label("Comments",
        tr("Замечания и предложения по программе присылайте в трекер задач проекта kvasar."),
        {8, 104, 240, 52}, true);

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("OKButton");
  ok->setGeometry(120, 178, 65, 33);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  ok->setFocus();
  Fit_texts(this);
}
