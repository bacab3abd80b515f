// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the README's pictures of the main window (in Russian and in English), its Образ and
// Правка menus, the rename dialog, a viewer, a floppy's window beside a quasi-disk's, a disk map,
// the window with KOI-7 names, the recovery of a deleted file into a folder, the block view of
// a damaged directory block and the 8080 listing of a program:
// run by scripts/screenshot when the windows change, never by the tests.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/rename_delete.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"

namespace {

// The window with its menu open, in one picture: the menu is a window of its own.
QImage With_menu_open(TSDIAppForm& window, const char* menu_name) {
  auto* menu = window.findChild<QMenu*>(menu_name);
  QMenuBar* bar = window.menuBar();
  const QPoint at = bar->mapTo(&window, bar->actionGeometry(menu->menuAction()).bottomLeft());
  menu->popup(window.mapToGlobal(at));
  QTest::qWait(100);
  QImage picture = window.grab().toImage();
  QPainter painter(&picture);
  painter.drawImage(at, menu->grab().toImage());
  menu->hide();
  return picture;
}

// HELLO.COM: prints its greeting through BDOS function 2, waits for a key, warm boots.
std::vector<uint8_t> Hello_program() {
  std::vector<uint8_t> code = {
      0x31, 0x00, 0x80,  // 0100 LXI SP,8000H
      0x21, 0x20, 0x01,  // 0103 LXI H,HELLO
      0xCD, 0x11, 0x01,  // 0106 CALL PRINT
      0x0E, 0x01,        // 0109 MVI C,1: a key
      0xCD, 0x05, 0x00,  // 010B CALL 5
      0xC3, 0x00, 0x00,  // 010E JMP 0
      0x7E,              // 0111 PRINT: MOV A,M
      0xB7,              // 0112 ORA A
      0xC8,              // 0113 RZ
      0x5F,              // 0114 MOV E,A
      0x0E, 0x02,        // 0115 MVI C,2
      0xE5,              // 0117 PUSH H
      0xCD, 0x05, 0x00,  // 0118 CALL 5
      0xE1,              // 011B POP H
      0x23,              // 011C INX H
      0xC3, 0x11, 0x01,  // 011D JMP PRINT
  };
  const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2, \xC2\xE5\xEA\xF2\xEE\xF0-06\xD6!\r\n";  // "Привет, Вектор-06Ц!"
  code.insert(code.end(), hello.begin(), hello.end());
  code.push_back(0);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // The pictures' choices (KOI-7 names) never reach the settings of the user who draws them.
  qputenv("XDG_CONFIG_HOME", Temp_folder().toLocal8Bit());
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? argv[1] : "docs";
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(33 * 1024 - 100));
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(5000, 2));
  const std::string notes =
      "\xC2\xE5\xEA\xF2\xEE\xF0-06\xD6: \xE7\xE0\xEC\xE5\xF2\xEA\xE8\r\n"  // "Вектор-06Ц: заметки"
      "RAM disk: 256 KB, 234 blocks of 1 KB.\r\nBoot from the quasi-disk first.\r\n\x1A";
  kd::test::Add_bytes(*kd, "NOTES", "TXT", {notes.begin(), notes.end()});
  Editor e;
  e.Load({kd->KD_image.begin(), kd->KD_image.end()});
  e.form.show();
  e.form.Controls().Timer1Timer();
  bool saved = e.form.grab().toImage().save(folder + "/main_window.png");
  e.form.State().Cur_entry() = kd::test::Key(0, "README", "TXT");
  e.form.Form1().show();
  auto* edit = e.form.Form1().findChild<QLineEdit*>("FN_edit");
  edit->clear();
  QTest::keyClicks(edit, "readme.doc");
  saved = e.form.Form1().grab().toImage().save(folder + "/rename_dialog.png") && saved;
  e.form.Form1().hide();

  e.form.findChild<Dir_grid*>("Tab_fn")->Select_only(1);  // a step to undo: GAME.COM goes
  e.query.yes_no = {true};
  e.form.DEL_on_EDDClick();
  auto* edit_menu = e.form.findChild<QMenu*>("EditMenu");
  edit_menu->popup(e.form.mapToGlobal(QPoint(60, 20)));
  QTest::qWait(100);
  saved = edit_menu->grab().toImage().save(folder + "/edit_menu.png") && saved;
  edit_menu->hide();
  auto* image_menu = e.form.findChild<QMenu*>("File1");
  image_menu->popup(e.form.mapToGlobal(QPoint(10, 20)));
  QTest::qWait(100);
  saved = image_menu->grab().toImage().save(folder + "/image_menu.png") && saved;
  image_menu->hide();

  e.form.findChild<Dir_grid*>("Tab_fn")->Select_only(1);  // NOTES.TXT
  e.Action("FileViewItem")->trigger();
  QWidget* viewer = e.form.findChild<QDialog*>("Viewer");
  viewer->resize(620, 300);
  QTest::qWait(100);
  saved = viewer->grab().toImage().save(folder + "/viewer.png") && saved;

  // A floppy's window beside the quasi-disk's, in one picture.
  auto floppy = kd::test::Blank_state(kd::Floppy_80);
  const char* const names[] = {"BOOT", "BASIC", "EDITOR", "ASM", "GAME", "MUSIC", "PAINT", "CHESS"};
  for (int i = 0; i < 40; ++i)
    kd::test::Add_bytes(*floppy, names[i % 8] + std::to_string(i / 8), i % 3 ? "COM" : "BAS",
                        kd::test::Pattern(2000 + 700 * i, i), static_cast<uint8_t>(i / 20));
  Editor beside;
  const QString games = Temp_folder() + "/games.fdd";
  Write_bytes(games, {floppy->KD_image.begin(), floppy->KD_image.end()});
  beside.query.open_files.push_back(games);
  beside.Action("FileOpen1")->trigger();
  beside.form.show();
  beside.form.Controls().Timer1Timer();
  QTest::qWait(100);
  const QImage left = e.form.grab().toImage(), right = beside.form.grab().toImage();
  QImage both(left.width() + 16 + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawImage(0, 0, left);
  painter.drawImage(left.width() + 16, 0, right);
  painter.end();
  saved = both.save(folder + "/floppy_beside_quasi_disk.png") && saved;

  // The disk map of a quasi-disk with a file in three pieces and a wrong checksum.
  auto pieces = kd::test::Blank_state();
  kd::test::Add_bytes(*pieces, "README", "TXT", kd::test::Pattern(3000));
  kd::test::Add_bytes(*pieces, "OLD", "BIN", kd::test::Pattern(6000, 2));
  kd::test::Add_bytes(*pieces, "NOTES", "TXT", kd::test::Pattern(2000, 3));
  kd::test::Add_bytes(*pieces, "TOOLS", "COM", kd::test::Pattern(4000, 4));
  kd::Delete_file(*pieces, kd::Listed_slot(*pieces, kd::test::Key(0, "OLD", "BIN")));
  kd::Delete_file(*pieces, kd::Listed_slot(*pieces, kd::test::Key(0, "NOTES", "TXT")));
  kd::test::Add_bytes(*pieces, "GAME", "COM", kd::test::Pattern(20000, 5));
  kd::KS_kd(*pieces);
  pieces->KD_image[kd::Sector_offset(8 * 12 + 3)] ^= 0xFF;  // block 12 no longer matches its sums
  Editor mapped;
  const QString work = Temp_folder() + "/work.edd";
  Write_bytes(work, {pieces->KD_image.begin(), pieces->KD_image.end()});
  mapped.query.open_files.push_back(work);
  mapped.Action("FileOpen1")->trigger();
  mapped.form.show();
  mapped.form.findChild<Dir_grid*>("Tab_fn")->Select_only(kd::Listed_slot(mapped.form.State(), kd::test::Key(0, "GAME", "COM")));
  mapped.Action("DiskMapItem")->trigger();
  QWidget* map = mapped.form.findChild<QDialog*>("Disk_map");
  QTest::qWait(100);
  saved = map->grab().toImage().save(folder + "/disk_map.png") && saved;

  // Names as the Vector-06C shows them: bytes 0x60..0x7E as Cyrillic capitals.
  auto russian = kd::test::Blank_state();
  const struct { const char* name; const char* ext; size_t size; } files[] = {
      {"igra", "COM", 12000}, {"priwet", "TXT", 900},    {"{ahmaty", "COM", 9000}, {"zwezdy", "BAS", 3000},
      {"tetris", "COM", 7000}, {"muzyka", "DAT", 20000}, {"zapiski", "tek", 5000}, {"README", "TXT", 2000},
  };
  for (const auto& f : files) kd::test::Add_bytes(*russian, f.name, f.ext, kd::test::Pattern(f.size));
  Editor koi7;
  koi7.Load({russian->KD_image.begin(), russian->KD_image.end()});
  koi7.Action("NamesKoi7Item")->trigger();
  koi7.form.show();
  koi7.form.Controls().Timer1Timer();
  QTest::qWait(100);
  saved = With_menu_open(koi7.form, "Utils1").save(folder + "/koi7_names.png") && saved;

  // A file deleted in the window comes back: the recover dialog with it chosen, beside an
  // older one that a later file partly overwrote.
  auto deleting = kd::test::Blank_state();
  kd::test::Add_bytes(*deleting, "README", "TXT", kd::test::Pattern(3000));
  kd::test::Add_bytes(*deleting, "GAME", "COM", kd::test::Pattern(5000, 2));
  kd::test::Add_bytes(*deleting, "NOTES", "TXT", kd::test::Pattern(2000, 3));
  kd::test::Put_entry(*deleting, 20, kd::Free_mark, "OLD", "BIN", 0, 16, {3, 40});
  kd::Read_dir_kd(*deleting);
  kd::KS_kd(*deleting);
  Editor recovering;
  recovering.Load({deleting->KD_image.begin(), deleting->KD_image.end()});
  recovering.form.show();
  recovering.form.findChild<Dir_grid*>("Tab_fn")->Select_only(1);  // GAME.COM
  recovering.query.yes_no = {true};
  recovering.form.DEL_on_EDDClick();
  recovering.query.modals = {[&](QDialog& d) {
    auto* list = d.findChild<QTableWidget*>("Deleted_list");
    list->selectRow(0);
    QTest::qWait(100);
    saved = d.grab().toImage().save(folder + "/recover_dialog.png") && saved;
    return 2;
  }};
  recovering.form.Recover_deleted();

  // The block view of directory block 0 whose sector 2's stored checksum no longer matches.
  auto damaged = kd::test::Blank_state();
  kd::test::Add_bytes(*damaged, "README", "TXT", kd::test::Pattern(3000));
  kd::test::Add_bytes(*damaged, "HELLO", "COM", Hello_program());
  kd::test::Add_bytes(*damaged, "NOTES", "TXT", kd::test::Pattern(2000, 3));
  kd::KS_kd(*damaged);
  damaged->KD_image[kd::Checksum_table + 2 * 2] ^= 0x5A;
  Editor inside;
  inside.Load({damaged->KD_image.begin(), damaged->KD_image.end()});
  inside.form.show();
  inside.form.Show_block(0);
  QWidget* block_view = inside.form.findChild<QDialog*>("Block_view");
  block_view->findChild<QWidget*>("Block_bytes")->setFocus();  // where typing goes
  QTest::qWait(100);
  saved = block_view->grab().toImage().save(folder + "/block_view.png") && saved;

  // HELLO.COM in the viewer's 8080 tab.
  inside.form.findChild<Dir_grid*>("Tab_fn")->Select_only(kd::Listed_slot(inside.form.State(), kd::test::Key(0, "HELLO", "COM")));
  inside.Action("FileViewItem")->trigger();
  QWidget* listing = inside.form.findChild<QDialog*>("Viewer");
  listing->findChild<QTabWidget*>("View_tabs")->setCurrentIndex(2);
  listing->resize(620, 420);
  QTest::qWait(100);
  saved = listing->grab().toImage().save(folder + "/viewer_8080.png") && saved;

  Set_language(app, "en");  // the same window in English
  Editor english;
  english.Load({kd->KD_image.begin(), kd->KD_image.end()});
  english.form.show();
  english.form.Controls().Timer1Timer();
  saved = english.form.grab().toImage().save(folder + "/main_window_en.png") && saved;
  return saved ? 0 : 1;
}
