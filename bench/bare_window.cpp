// SPDX-License-Identifier: GPL-3.0-or-later
// The floors of the editor's start-up: a bare Qt main window of the editor's outer size,
// shown, with its event loop running. With the argument "text", one line of text in it (the
// floor of any window that draws text: Qt then loads its font database); with "two-faces",
// that line at 13 pixels in the proportional face and again in the system's one-width face,
// as the editor's controls and its grid show them (the floor of any window with such a grid);
// with "controls", the kinds of controls the editor shows, as many and as large, empty and
// plain: no pictures decoded, the grid's headers hidden (the floor of any window with them).
// bench/startup_bench starts it beside kvasar.
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Line = "Вектор-06Ц";

QFont At_13_pixels(QFont face) {
  face.setPixelSize(13);
  return face;
}

QFont One_width_face() { return At_13_pixels(QFontDatabase::systemFont(QFontDatabase::FixedFont)); }

QWidget* Two_faces() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  for (const QFont& face : {At_13_pixels(QApplication::font()), One_width_face()}) {
    auto* label = new QLabel(Line);
    label->setFont(face);
    column->addWidget(label);
  }
  return box;
}

QWidget* Controls(QMainWindow& window) {
  window.setFont(At_13_pixels(QApplication::font()));
  for (const char* title : {"Образ", "Правка", "Файл", "Инструмент", "About"}) {
    QMenu* menu = window.menuBar()->addMenu(title);
    for (int i = 0; i < 5; ++i) menu->addAction(Line);
  }
  auto* client = new QWidget;
  auto* bar = new QToolBar(client);
  bar->setGeometry(0, 0, 782, 33);
  QPixmap picture(16, 16);
  picture.fill(Qt::darkBlue);
  for (int i = 0; i < 5; ++i) {
    auto* button = new QToolButton(bar);
    button->setIcon(picture);
    button->setAutoRaise(true);
    bar->addWidget(button);
  }
  auto* disks = new QComboBox(bar);
  disks->addItem("1");
  bar->addWidget(disks);
  for (const char* label : {"Занято", "Свободно"}) {
    bar->addWidget(new QLabel(label, bar));
    bar->addWidget(new QLineEdit("0", bar));
  }
  auto* grid = new QTableWidget(16, 4, client);
  grid->setGeometry(8, 40, 641, 16 * 20 + 2 * grid->frameWidth());  // sixteen whole rows, as the editor
  grid->setFont(One_width_face());
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // as the editor's sixteen rows show
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->horizontalHeader()->setDefaultSectionSize(158);
  grid->verticalHeader()->setDefaultSectionSize(20);
  for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) header->hide();
  grid->setItem(0, 0, new QTableWidgetItem("0 README   TXT  33K"));
  for (int i = 0; i < 5; ++i)
    (new QPushButton(Line, client))->setGeometry(664, 40 + 40 * i, 113, 25);
  auto* hint = new QLabel(Line + " " + Line, client);
  hint->setWordWrap(true);
  hint->setGeometry(656, 296, 113, 81);
  (new QProgressBar(client))->setGeometry(8, 384, 766, 17);
  auto* status = new QStatusBar(client);
  status->setGeometry(0, 407, 782, 19);
  (new QLabel(Line, status))->setGeometry(0, 0, 200, 19);
  return client;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setFixedSize(790, 480);
  const QByteArray mode = argc > 1 ? argv[1] : "";
  if (mode == "text") window.setCentralWidget(new QLabel(Line));
  if (mode == "two-faces") window.setCentralWidget(Two_faces());
  if (mode == "controls") window.setCentralWidget(Controls(window));
  window.show();
  return app.exec();
}
