// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the editor's start-up: a bare Qt main window of the editor's outer size,
// shown, with its event loop running; with the argument "text", one line of text in it (the
// floor of any window that draws text: Qt then loads its font database).
// bench/startup_bench starts it beside kvasar.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setFixedSize(790, 480);
  if (argc > 1 && QByteArray(argv[1]) == "text") window.setCentralWidget(new QLabel("Вектор-06Ц"));
  window.show();
  return app.exec();
}
