// SPDX-License-Identifier: GPL-3.0-or-later
// The floors of the editor's start-up: a bare Qt main window of the editor's outer size,
// shown, with its event loop running. With the argument "text", one line of text in it (the
// floor of any window that draws text: Qt then loads its font database); with "two-faces",
// that line at 13 pixels in the proportional face and again in the system's one-width face,
// as the editor's controls and its grid show them (the floor of any window with such a grid).
// bench/startup_bench starts it beside kvasar.
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setFixedSize(790, 480);
  const QByteArray mode = argc > 1 ? argv[1] : "";
  const QString line = "Вектор-06Ц";
  if (mode == "text") window.setCentralWidget(new QLabel(line));
  if (mode == "two-faces") {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    for (QFont face : {app.font(), QFontDatabase::systemFont(QFontDatabase::FixedFont)}) {
      face.setPixelSize(13);
      auto* label = new QLabel(line);
      label->setFont(face);
      column->addWidget(label);
    }
    window.setCentralWidget(box);
  }
  window.show();
  return app.exec();
}
