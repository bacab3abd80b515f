// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language: how it is chosen, and a few windows and flows in English, every
// text whole.
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"
#include "ui/viewer.h"

namespace {

// The text itself, with a little room on each side (the style's minimum width is no text).
bool Button_fits(const QPushButton* button) {
  return button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width();
}

// Every label and button of the window shows its text whole.
void Expect_every_text_whole(QWidget& window) {
  // Labels that are empty or hidden within the window are passed over, but the loop below measures
  // every button, hidden ones too. isVisibleTo asks about the label's state relative to this
  // window.
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (!label->text().isEmpty() && label->isVisibleTo(&window))
      QVERIFY2(Fits(label), qPrintable(label->objectName() + ": " + label->text()));
  for (const QPushButton* button : window.findChildren<QPushButton*>())
    QVERIFY2(Button_fits(button), qPrintable(button->objectName() + ": " + button->text()));
}

std::vector<uint8_t> One_file() {
  auto kd = kd::test::Blank_state();
  // Five bytes, the last being 0x1A, the CP/M end-of-text mark; they fit in one record.
  kd::test::Add_bytes(*kd, "T", "TXT", {'h', 'i', '\r', '\n', 0x1A});
  kd::KS_kd(*kd);
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

}  // namespace

class Language_test : public QObject {
  Q_OBJECT

 private slots:
  void The_language_is_chosen_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("ui_languages");
    QTest::addColumn<QString>("language");
    // Only the first system language counts: English first gives en even with Russian second, and
    // the reverse gives ru. Whatever is neither, or an empty list, falls back to ru. A language
    // asked for outright beats the system's.
    QTest::newRow("English system") << "" << QStringList{"en-GB", "ru-RU"} << "en";
    QTest::newRow("American system") << "" << QStringList{"en-US"} << "en";
    QTest::newRow("Russian system") << "" << QStringList{"ru-RU", "en-US"} << "ru";
    QTest::newRow("German system") << "" << QStringList{"de-DE"} << "ru";
    QTest::newRow("C locale") << "" << QStringList{"C"} << "ru";
    QTest::newRow("none") << "" << QStringList{} << "ru";
    QTest::newRow("--language ru on English") << "ru" << QStringList{"en-GB"} << "ru";
    QTest::newRow("--language en on Russian") << "en" << QStringList{"ru-RU"} << "en";
  }
  void The_language_is_chosen() {
    QFETCH(QString, asked);
    QFETCH(QStringList, ui_languages);
    QFETCH(QString, language);
    QCOMPARE(Window_language(asked, ui_languages), language);
  }

  void The_command_line_takes_a_language() {
    QCOMPARE(Parse_command_line({"kvasar", "--language", "en", "a.edd"}).language, QString("en"));
    QCOMPARE(Parse_command_line({"kvasar", "--language=ru"}).language, QString("ru"));
    // An empty string means that nothing was asked for, which Window_language takes as leave to go
    // by the system.
    QCOMPARE(Parse_command_line({"kvasar"}).language, QString());
    const Command_line wrong = Parse_command_line({"kvasar", "--language", "de"});
    // An unknown language is an error with a message, not a quiet fall back to Russian.
    QCOMPARE(wrong.action, Command_line::Action::Wrong);
    QVERIFY(wrong.text.startsWith("kvasar: --language takes en or ru\n"));
  }

  // From here on the window speaks English.
  void The_windows_in_English() {
    // Set before the Editor is built, so that its texts come out in English. The setting belongs
    // to the application and outlasts this test: QtTest runs the slots in the order declared, and
    // Flows_in_English relies on this one coming first.
    Set_language(*qobject_cast<QApplication*>(qApp), "en");
    Editor e;
    e.form.show();
    QStringList menus;
    for (QAction* menu : e.form.menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{"Image", "Edit", "File", "Tools", "About"}));
    QCOMPARE(e.form.windowTitle(), QString("Vector-06C - Sorvix"));
    QCOMPARE(e.Find<QPushButton>("ADD_to_EDD")->text(), QString("Add"));
    QCOMPARE(e.Find<QLabel>("Label3")->text(), QString("Used"));
    QCOMPARE(e.Action("FileCopyItem")->shortcut(), QKeySequence("Ctrl+C"));  // the same keys
    QCOMPARE(e.Action("EditUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    // The placeholder in the first cell of an empty disk is translated as well.
    QCOMPARE(e.Cell(0, 0), QString("no files"));
    Expect_every_text_whole(e.form);
    // The dialog is shown before its texts are measured, so that its layout has given the labels
    // and buttons their final widths.
    e.form.Form1().show();
    QCOMPARE(e.form.Form1().windowTitle(), QString("Rename file"));
    // The words kdtool uses too.
    QCOMPARE(e.Find<QPushButton>("TEST_KS")->text(), QString("Verify Checksums"));
    QCOMPARE(e.form.Form1().findChild<QWidget*>("ComboBox1")->toolTip(), QString("User area (0-15)"));
    Expect_every_text_whole(e.form.Form1());
    e.form.About_box().show();
    Expect_every_text_whole(e.form.About_box());
  }

  void Flows_in_English() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/new-file.txt", {1, 2, 3});
    Editor e;
    e.Load(One_file());
    QCOMPARE(e.Status(), QString("File load.edd loaded into the quasi-disk image."));
    e.query.open_files = {dir + "/new-file.txt"};
    e.Find<QPushButton>("ADD_to_EDD")->click();
    QCOMPARE(e.Status(), QString("File added to the image."));
    e.Action("EditUndo")->trigger();
    QCOMPARE(e.Status(), QString("Undone: adding NEWAFILE.TXT"));
    e.form.findChild<Dir_grid*>("Tab_fn")->Select_only(0);
    e.query.yes_no = {false};
    e.Find<QPushButton>("DEL_on_EDD")->click();
    QCOMPARE(e.query.asked.last(), QString("Delete the file?|T       TXT"));
    e.Action("FileViewItem")->trigger();
    auto* viewer = e.form.findChild<Viewer*>("Viewer");
    QCOMPARE(viewer->windowTitle(), QString("View: T.TXT"));
    QCOMPARE(viewer->findChild<QLabel*>("View_info")->text(), QString("Records: 1 (128 bytes), blocks: 2"));
    QCOMPARE(viewer->findChild<QComboBox*>("Code_page_box")->itemText(1), QString("KOI-7"));
    Expect_every_text_whole(*viewer);
    e.Load(std::vector<uint8_t>(1000));  // no image: the changes stay, unasked
    QCOMPARE(e.Status(), QString("The file size is NOT 256K!"));
    e.query.yes_no = {true};  // the undone add left the image changed
    e.Load(One_file());
    QCOMPARE(e.query.asked.last(), QString("The image was changed.|Continue?"));
    QVERIFY(e.query.Used_up());
  }
};

QTEST_MAIN(Language_test)
#include "language_test.moc"
