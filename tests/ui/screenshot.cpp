// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the README's pictures of the main window and the rename dialog into a folder:
// run by scripts/screenshot when the windows change, never by the tests.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "support/image_fixture.h"
#include "support/ui_fixture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? argv[1] : "docs";
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(33 * 1024 - 100));
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(5000, 2));
  Editor e;
  e.Load({kd->KD_image.begin(), kd->KD_image.end()});
  e.form.show();
  e.form.Timer1Timer();
  bool saved = e.form.grab().toImage().save(folder + "/main_window.png");
  e.form.State().Cur_entry() = kd::test::Key(0, "README", "TXT");
  e.form.Form1().show();
  auto* edit = e.form.Form1().findChild<QLineEdit*>("FN_edit");
  edit->clear();
  QTest::keyClicks(edit, "readme.doc");
  saved = e.form.Form1().grab().toImage().save(folder + "/rename_dialog.png") && saved;
  return saved ? 0 : 1;
}
