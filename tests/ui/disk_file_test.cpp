// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on files of several quasi-disks: the disk chooser, steps on two disks saved as
// kdtool makes them, and a disk that was never formatted.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "support/image_fixture.h"
#include "support/kdtool_in_process.h"
#include "support/ui_fixture.h"
#include "ui/dir_grid.h"

namespace {

using kd::test::Pattern;

// Eight disks as emulators keep them: disk 7 holds GAME.COM, the disks in never_formatted
// are zero bytes, the others blank.
std::vector<uint8_t> Eight_disks(const QList<int>& never_formatted) {
  std::vector<uint8_t> file;
  for (int k = 1; k <= 8; ++k) {
    auto kd = kd::test::Blank_state();
    // GAME.COM's 3000 bytes fill 24 records of 128 bytes, so the file occupies 3 blocks of 1 K;
    // the test below expects that 3 in the used field.
    if (k == 7) kd::test::Add_bytes(*kd, "GAME", "COM", Pattern(3000, 7));
    kd::KS_kd(*kd);
    // Zeroing comes after KS_kd, so the checksums it has just written are wiped too and the disk
    // really is all zero bytes.
    if (never_formatted.contains(k)) std::fill(kd->KD_image.begin(), kd->KD_image.end(), 0);
    file.insert(file.end(), kd->KD_image.begin(), kd->KD_image.end());
  }
  return file;
}

// kdtool's own command line, run in this process: its exit status.
int Kdtool(const QStringList& args) {
  std::vector<std::string> words;
  for (const QString& a : args) words.push_back(QFile::encodeName(a).toStdString());
  return kd::test::Run_kdtool(words).status;
}

QComboBox* Disk_box(Editor& e) { return e.Find<QComboBox>("Disk_box"); }

// Whether the tool bar shows the chooser, once its layout has caught up.
bool Chooser_shown(Editor& e) {
  QCoreApplication::processEvents();
  // isVisibleTo asks whether the widget would be visible if the form were, so a form that is not
  // on screen does not make the answer false.
  return Disk_box(e)->isVisibleTo(&e.form) && e.Find<QLabel>("Disk_label")->isVisibleTo(&e.form);
}

void Choose(Editor& e, int k) {
  // Disks count from 1 and combo box items from 0, so disk 7 is index 6. Setting the index from
  // code does not emit activated, which is why the signal is sent by hand afterwards.
  Disk_box(e)->setCurrentIndex(k - 1);
  emit Disk_box(e)->activated(k - 1);  // as the user's choice
}

void Click(Editor& e, const char* button) { e.Find<QPushButton>(button)->click(); }

QString Used(Editor& e) { return e.Find<QLineEdit>("Edit2")->text(); }
QString Free(Editor& e) { return e.Find<QLineEdit>("Edit1")->text(); }

// Prefix of the title when the image has a file name. Without a file the title ends before the "
// :", as the check after FileNew1 shows.
const QString Caption = "Вектор-06Ц - Сорвикс :";

}  // namespace

class Disk_file_test : public QObject {
  Q_OBJECT

 private slots:
  // Makes the same two changes twice, through the window on r.bin and through the command line on
  // copy.bin, and expects identical files. Both start from the same bytes, so a difference at the
  // end comes from the commands.
  void Steps_on_two_disks_save_the_file_kdtool_makes() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/r.bin", Eight_disks({}));
    Write_bytes(dir + "/copy.bin", Eight_disks({}));
    Write_bytes(dir + "/F.TXT", Pattern(1500, 2));
    Editor e;
    e.form.show();
    // Answers for the dialogs are queued before the command that opens them, because the command
    // runs to its end inside trigger().
    e.query.open_files = {dir + "/r.bin"};
    e.Action("FileOpen1")->trigger();
    QCOMPARE(e.Status(), QString("Файл r.bin Считан в Образ КД!"));
    QCOMPARE(e.form.windowTitle(), Caption + "r.bin, диск 1");
    QVERIFY(Chooser_shown(e));
    QCOMPARE(Disk_box(e)->count(), 8);
    QCOMPARE(Disk_box(e)->itemText(7), QString("8"));
    QCOMPARE(Disk_box(e)->focusPolicy(), Qt::NoFocus);

    Choose(e, 2);
    QCOMPARE(e.form.windowTitle(), Caption + "r.bin, диск 2");
    e.query.open_files = {dir + "/F.TXT"};
    Click(e, "ADD_to_EDD");
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 F     "));
    // 1500 bytes need 12 records, which is more than one 1 K block, so two are used.
    QCOMPARE(Used(e), QString("2"));

    Choose(e, 7);
    QCOMPARE(e.form.windowTitle(), Caption + "r.bin, диск 7");
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 GAME  "));
    QCOMPARE(e.Find<Dir_grid>("Tab_fn")->Current_selected_slot(), 0);  // the first cell
    QCOMPARE(Used(e), QString("3"));
    e.query.modals = {Rename_to("NEW.COM")};
    Click(e, "REN_File");
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 NEW   "));

    Choose(e, 2);  // the changes of each disk are kept until Save
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 F     "));
    e.query.save_files = {dir + "/out.bin"};
    e.Action("FileSave1")->trigger();
    QCOMPARE(e.Status(), QString("Файл out.bin Записан."));
    QCOMPARE(e.form.windowTitle(), Caption + "out.bin, диск 2");
    QVERIFY(e.query.Used_up());

    QCOMPARE(Kdtool({"add", dir + "/copy.bin", dir + "/F.TXT", "--disk", "2"}), 0);
    QCOMPARE(Kdtool({"ren", dir + "/copy.bin", "GAME.COM", "NEW.COM", "--disk", "7"}), 0);
    // The comparison covers the whole file: directories, data and checksums of disks 2 and 7, and
    // also the six disks that neither way touched.
    QVERIFY(Read_bytes(dir + "/out.bin") == Read_bytes(dir + "/copy.bin"));
  }

  void A_disk_never_formatted_is_asked_about_each_time_data() {
    QTest::addColumn<bool>("format");
    QTest::newRow("Да") << true;
    QTest::newRow("Нет") << false;
  }
  void A_disk_never_formatted_is_asked_about_each_time() {
    QFETCH(bool, format);
    const QString dir = Temp_folder();
    // Disk 1 is unformatted so that the question comes while opening, and disk 3 so that it comes
    // when switching disks.
    const auto original = Eight_disks({1, 3});
    Write_bytes(dir + "/r.bin", original);
    Write_bytes(dir + "/F.TXT", {1, 2, 3});
    Editor e;
    e.query.open_files = {dir + "/r.bin"};
    e.query.yes_no = {format};
    e.Action("FileOpen1")->trigger();  // disk 1 comes first, as if chosen
    const QString question = "Диск не размечен|Диск 1 не размечен. Разметить?";
    QCOMPARE(e.query.asked_no_default, QStringList{question});
    QCOMPARE(e.Status(), QString("Файл r.bin Считан в Образ КД!"));
    QCOMPARE(e.Cell(0, 0), QString("нет файлов"));
    // A formatted empty disk has 234 free blocks: 236 in all, less the 2 of the directory. A
    // refused one offers no space at all.
    QCOMPARE(Free(e), format ? QString("234") : QString("0"));
    QCOMPARE(Used(e), QString("0"));
    // Formatting alters the image, so it counts as an unsaved change even before a file is added.
    QCOMPARE(e.form.State().KD_changed, format ? 1 : 0);
    if (format) {
      e.query.open_files = {dir + "/F.TXT"};
      Click(e, "ADD_to_EDD");
      QCOMPARE(e.Status(), QString("Файл добавлен в образ КД."));
    } else {
      // Every file command says so at once, without a dialog; so does a drop.
      for (const char* button : {"ADD_to_EDD", "REN_File", "LOAD_of_EDD", "DEL_on_EDD", "TEST_KS"}) {
        Click(e, button);
        QCOMPARE(e.Status(), QString("Диск не размечен."));
        QCOMPARE(e.Status_colour(), Red);
      }
      e.form.Drop_files({dir + "/F.TXT"});
      QCOMPARE(e.Status(), QString("Диск не размечен."));
    }
    QVERIFY(e.query.Used_up());
    // Disk 3 is asked about when chosen, and disk 1 again when it is not formatted.
    e.query.yes_no = format ? std::deque<bool>{false} : std::deque<bool>{false, false};
    Choose(e, 3);
    Choose(e, 1);
    // The count includes the question asked on opening. After Yes, disk 3 alone adds one, giving
    // 2; after No, disks 3 and 1 both ask again, giving 3.
    QCOMPARE(e.query.asked_no_default.size(), format ? 2 : 3);
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.form.windowTitle(), Caption + "r.bin, диск 1");
    e.query.save_files = {dir + "/out.bin"};
    e.Action("FileSave1")->trigger();
    const auto saved = Read_bytes(dir + "/out.bin");
    QCOMPARE(saved.size(), original.size());
    // Cuts disk k, counted from 1, out of the file: disk 3 is the bytes from 2 * Image_size up to
    // 3 * Image_size.
    const auto disk = [](const std::vector<uint8_t>& file, int k) {
      return std::vector<uint8_t>(file.begin() + (k - 1) * kd::Image_size, file.begin() + k * kd::Image_size);
    };
    // Disk 3 is among these: the question about it was answered No, so it must be written back as
    // the zero bytes it was read as.
    for (int k = 2; k <= 8; ++k) QVERIFY(disk(saved, k) == disk(original, k));
    // Disk 1 keeps its bytes exactly when formatting was refused; with Yes it now has a directory
    // and F.TXT.
    QCOMPARE(disk(saved, 1) == disk(original, 1), !format);
  }

  // Goes from eight disks to a fresh image, then to a file of one disk, then to a file of a wrong
  // size, checking the chooser, title and label positions on the way.
  void A_file_of_one_disk_shows_no_chooser_and_the_space_stays() {
    Editor e;
    e.form.show();
    auto* used_label = e.Find<QLabel>("Label3");
    auto* free_label = e.Find<QLabel>("Label1");
    // Positions are noted before a file with several disks is loaded, so a chooser that pushed the
    // labels aside would show up as a difference.
    const QPoint used_at = used_label->pos(), free_at = free_label->pos();
    e.Load(Eight_disks({}));
    QVERIFY(Chooser_shown(e));
    QCOMPARE(e.Find<QLabel>("Disk_label")->text(), QString("Диск"));
    QCOMPARE(used_label->pos(), used_at);
    QCOMPARE(free_label->pos(), free_at);
    const QRect chooser = Disk_box(e)->geometry();
    // The chooser has to fit in the gap between ToolButton2 and the used-space label, overlapping
    // neither.
    QVERIFY(chooser.left() >= e.Find<QWidget>("ToolButton2")->geometry().right());
    QVERIFY(chooser.right() < used_label->geometry().left());
    e.query.yes_no = {true};  // the changed image is left
    e.Action("FileNew1")->trigger();  // a fresh single image
    QVERIFY(!Chooser_shown(e));
    QCOMPARE(e.form.windowTitle(), QString("Вектор-06Ц - Сорвикс"));
    const auto eight = Eight_disks({});
    // The first Image_size bytes are disk 1 alone, a valid file of a single disk.
    const std::vector<uint8_t> one(eight.begin(), eight.begin() + kd::Image_size);
    e.Load(one);
    QVERIFY(!Chooser_shown(e));
    QCOMPARE(e.form.windowTitle(), Caption + "load.edd");
    QCOMPARE(used_label->pos(), used_at);
    // No whole number of disks: refused with the known text, and nothing changes.
    e.Load(std::vector<uint8_t>(2 * kd::Image_size + 1, 0xE5));
    QCOMPARE(e.Status(), QString("Размер файла НЕ 256К!"));
    // The title still names the file loaded before, so the refused bytes did not replace it.
    QCOMPARE(e.form.windowTitle(), Caption + "load.edd");
  }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(Disk_file_test)
#include "disk_file_test.moc"
