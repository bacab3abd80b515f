// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's picture, title, version and where to send remarks.
// Historical name: TAboutBox. Ours: none other.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent);
};
