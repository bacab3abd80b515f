// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands through the real handlers: add, copy out, rename, delete.
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/host_file.h"
#include "support/host_faults.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"

namespace {

using kd::test::Pattern;

std::vector<uint8_t> Bytes(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }

// README.TXT (3 K) and OTHER.TXT (1 K) of user 0, plus whatever `more` adds.
std::vector<uint8_t> Image(const std::function<void(kd::KD_state&)>& more = {}) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", Pattern(3000));
  kd::test::Add_bytes(*kd, "OTHER", "TXT", Pattern(1000, 2));
  // The extra changes come after the two files, so README.TXT and OTHER.TXT keep the first two
  // cells, and before KS_kd, so the checksums cover them as well.
  if (more) more(*kd);
  kd::Read_dir_kd(*kd);
  kd::KS_kd(*kd);
  return Bytes(*kd);
}

// A rename dialog run: types text into FN_edit and presses "Изменить", or "Отмена" when
// text is empty.
std::vector<uint8_t> Directory(const kd::KD_state& kd) {
  // Takes the first byte of each directory entry, the one that holds the user number or marks the
  // entry free. Equal results mean that no entry was taken or released; a rename within one user
  // area would not show.
  std::vector<uint8_t> user_bytes;
  for (int e = 0; e < kd::Dir_entries; ++e) user_bytes.push_back(kd.KD_image[kd::Entry_offset(e)]);
  return user_bytes;
}

// One run of the add command: the image it starts from, the scripted answers to its dialogs in the
// order they are asked, and the expected result. An empty host means the open dialog is cancelled.
struct Add_case {
  const char* what;
  std::function<void(kd::KD_state&)> image;
  QString host;  // chosen in the open dialog
  std::deque<bool> answers;
  std::deque<std::function<int(QDialog&)>> renames;
  QString status;
  // rescanned expects the image to be marked changed and its damaged checksum repaired.
  // keeps_dialog_name expects the open dialog to remember the host path afterwards, which happens
  // when the command stops over a name.
  bool green, rescanned, keeps_dialog_name;
  QString added;  // the cell text of the added file, if any
};

// The add command's outcomes; the host files lie in one folder made on first use.
const std::vector<Add_case>& Add_cases() {
  // The lambda runs once, on the first call, so the test rows share one folder and its host files.
  static const QString dir = [] {
    const QString folder = Temp_folder();
    Write_bytes(folder + "/readme.txt", Pattern(500));
    // 16400 bytes are 129 records, one more than an extent holds, so the file needs two entries
    // and 17 blocks; its cell therefore shows 17K.
    Write_bytes(folder + "/new.bin", Pattern(16400));
    Write_bytes(folder + "/  .txt", Pattern(10));
    // Needs 40 blocks. With README.TXT, OTHER.TXT and the 200 K filler in place just 30 of the 234
    // are free.
    Write_bytes(folder + "/big.bin", Pattern(40 * 1024));
    // One byte short of 16 K, which still rounds up to the 128 records of a full extent.
    Write_bytes(folder + "/almost.bin", Pattern(16383));
    mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600);  // opening it would wait
    return folder;
  }();
  static const auto full = [](kd::KD_state& kd) { kd::test::Add_bytes(kd, "FILL", "", Pattern(200 * 1024)); };
  static const auto no_entries = [](kd::KD_state& kd) { kd::test::Leave_free_entries(kd, 0); };
  static const auto one_entry = [](kd::KD_state& kd) { kd::test::Leave_free_entries(kd, 1); };
  // clang-format off
  static const std::vector<Add_case> cases = {
      {"cancel", {}, "", {}, {}, "Отмена чтения файла!", false, false, false, ""},
      {"no such file", {}, dir + "/missing", {}, {}, "Отмена чтения файла!", false, false, false, ""},
      {"a folder", {}, dir, {}, {}, "Отмена чтения файла!", false, false, false, ""},
      {"a FIFO", {}, dir + "/fifo", {}, {}, "Отмена чтения файла!", false, false, false, ""},
      {"a device", {}, "/dev/null", {}, {}, "Отмена чтения файла!", false, false, false, ""},
      {"invalid name, No", {}, dir + "/  .txt", {false}, {}, "Имя файла не корректно.", false, true, true, ""},
      {"invalid name, Yes", {}, dir + "/  .txt", {true}, {Rename_to("GOOD.TXT")}, "Файл добавлен в образ КД.", true, true, false, "0 GOOD    TXT   1K"},
      {"invalid name, Yes, cancel", {}, dir + "/  .txt", {true}, {Rename_to("")}, "Отмена переименования файла.", false, true, true, ""},
      {"clash then rename", {}, dir + "/readme.txt", {}, {Rename_to("NEW.TXT")}, "Файл добавлен в образ КД.", true, true, false, "0 NEW     TXT   1K"},
      {"clash twice", {}, dir + "/readme.txt", {}, {Rename_to("OTHER.TXT"), Rename_to("X")}, "Файл добавлен в образ КД.", true, true, false, "0 X" + QString(13, ' ') + "1K"},
      {"clash then cancel", {}, dir + "/readme.txt", {}, {Rename_to("")}, "Отмена переименования файла.", false, true, true, ""},
      {"no space", full, dir + "/big.bin", {}, {}, "Нет свободного места!", false, true, false, ""},
      {"no entries", no_entries, dir + "/readme.txt", {}, {Rename_to("R.TXT")}, "Нет свободного места в каталоге!", false, true, false, ""},
      {"both", [](kd::KD_state& kd) { full(kd); no_entries(kd); }, dir + "/big.bin", {}, {}, "Нет свободного места в каталоге!", false, true, false, ""},
      {"16,383 bytes, one entry", one_entry, dir + "/almost.bin", {}, {}, "Ошибка записи файла в образ КД.", false, true, false, ""},
      {"success", {}, dir + "/new.bin", {}, {}, "Файл добавлен в образ КД.", true, true, false, "0 NEW     BIN  17K"},
  };
  // clang-format on
  return cases;
}

// One run of the copy-out command. An empty save answer cancels the dialog, while "-" queues no
// answer because no dialog may appear. A failed copy can still leave a file, so records is also
// set for the rows that end in a read error.
struct Copy_out_case {
  const char* what;
  int row;
  QString save;  // answer of the save dialog ("-" for no dialog)
  QString status;
  bool green;
  int records;  // written to the host file, -1 for no file
};

// The copy-out command's outcomes, by the cell selected.
const std::vector<Copy_out_case>& Copy_out_cases() {
  // clang-format off
  static const std::vector<Copy_out_case> cases = {
      {"empty cell", 10, "-", "Файл НЕ Записан! - Отмена записи.", false, -1},
      {"empty file copies out empty", 3, "out.bin", "Файл out.bin Записан.", true, 0},
      {"extents 0 and 2, no 1", 5, "out.bin", "Ошибка чтения файла с образа КД.", false, 1},
      {"cancelled", 0, "", "before", true, -1},
      {"missing record", 4, "out.bin", "Ошибка чтения файла с образа КД.", false, 8},
      {"three extents", 2, "out.bin", "Файл out.bin Записан.", true, 313},
  };
  // clang-format on
  return cases;
}

// One run of the rename command. cell0 is the text of the first cell afterwards, whichever row was
// selected, so the refused cases also prove that README.TXT kept its name.
struct Rename_case {
  const char* what;
  int row;
  std::deque<std::function<int(QDialog&)>> renames;
  QString status;
  bool green;
  QString cell0;
};

// The rename command's outcomes.
const std::vector<Rename_case>& Rename_cases() {
  // clang-format off
  static const std::vector<Rename_case> cases = {
      {"empty cell", 5, {}, "Файл не выбран.", false, "0 README  TXT   3K"},
      {"cancelled", 0, {Rename_to("")}, "Отмена переименования файла.", false, "0 README  TXT   3K"},
      {"clash", 0, {Rename_to("OTHER.TXT")}, "Файл с таким именем уже есть.", false, "0 README  TXT   3K"},
      {"done", 0, {Rename_to("DOC.D")}, "Переименование файла.", true, "0 DOC     D     3K"},
  };
  // clang-format on
  return cases;
}

}  // namespace

class File_commands_test : public QObject {
  Q_OBJECT

 private slots:
  void Add_outcomes_data() {
    QTest::addColumn<int>("row");
    // Passing just the index through the test table avoids registering Add_case, which holds
    // functions, as a Qt metatype.
    for (size_t i = 0; i < Add_cases().size(); ++i) QTest::newRow(Add_cases()[i].what) << int(i);
  }
  void Add_outcomes() {
    QFETCH(int, row);
    const Add_case& c = Add_cases()[size_t(row)];
    Editor e;
    auto image = Image(c.image);
    image[kd::Checksum_table + 1] ^= 1;  // a wrong checksum that a rescan repairs
    e.Load(image);
    // Noted after loading and before the command, to compare with when no file should have been
    // added.
    const auto directory = Directory(e.form.State());
    e.query.open_files = {c.host};
    e.query.yes_no = c.answers;
    e.query.modals = c.renames;
    e.Find<QPushButton>("ADD_to_EDD")->click();
    // Fails if the command skipped a dialog that the row had an answer for.
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.Status(), c.status);
    QCOMPARE(e.Status_colour(), c.green ? Green : Red);
    const kd::KD_state& kd = e.form.State();
    QCOMPARE(kd.KD_changed, c.rescanned ? 1 : 0);
    // KS_kd returns 0 when it finds no wrong checksum. It returns something else here if the
    // command stopped before the rescan, because the bit flipped above is still wrong.
    QCOMPARE(kd::KS_kd(e.form.State()) == 0, c.rescanned);
    QCOMPARE(e.form.OpenDialog_file_name(), c.keeps_dialog_name ? c.host : QString());
    if (c.added.isEmpty()) {
      // Covers the commands that fail midway too: entries already written for the new file must
      // have been released.
      QCOMPARE(Directory(kd), directory);
    } else {
      // The two files of the base image fill cells 0 and 1, so an added file appears in cell 2.
      QCOMPARE(e.Cell(0, 2), c.added);
    }
  }

  void Add_reports_each_clash_in_red_and_shows_progress() {
    Editor e;
    e.Load(Image());
    const QString host = Temp_folder() + "/readme.txt";
    Write_bytes(host, Pattern(1000));
    QStringList status_when_asked;
    QList<QColor> colour_when_asked;
    auto record_and_rename_to = [&](const QString& name) {
      // name is captured by value because the returned function runs later, inside the command,
      // when the parameter no longer exists. The status is read while the dialog is open, since
      // later steps overwrite it.
      return [&, name](QDialog& d) {
        status_when_asked << e.Status();
        colour_when_asked << e.Status_colour();
        return Rename_to(name)(d);
      };
    };
    e.query.open_files = {host};
    // README.TXT clashes, so does OTHER.TXT, and README.TXT again; LAST.TXT is free.
    e.query.modals = {record_and_rename_to("OTHER.TXT"), record_and_rename_to("README.TXT"),
                      record_and_rename_to("LAST.TXT")};
    e.Action("FileAddItem")->trigger();
    // Three entries, one for each dialog: the host name clashed first, then the two names typed in
    // the first two dialogs.
    QCOMPARE(status_when_asked, QStringList(3, "Файл с таким именем уже есть."));
    QCOMPARE(colour_when_asked, QList<QColor>(3, Red));
    QCOMPARE(e.Cell(0, 2), QString("0 LAST    TXT   1K"));
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->maximum(), 1000);
    // Progress counts bytes in whole records: 1000 bytes hold 7 full records, 7 * 128 = 896, and
    // the last 104 bytes do not count.
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->value(), 896);  // the partial record moves nothing
    QCOMPARE(e.query.offered.last(), "open|");
    auto expected = Pattern(1000);
    // The image stores whole records, so 1000 bytes come back as 8 records, 1024 bytes, with zeros
    // at the end.
    expected.resize(1024, 0);
    kd::KD_state& kd = e.form.State();
    QCOMPARE(*kd::test::Copy_out_bytes(kd, 2), expected);
  }

  void Add_host_errors_remove_the_partial_file() {
    // Each operation gets a fresh editor and host file, so one failure cannot influence the next.
    for (kd::Host_op op : {kd::Host_op::Open, kd::Host_op::Size, kd::Host_op::Read, kd::Host_op::Close}) {
      Editor e;
      e.Load(Image());
      const auto directory = Directory(e.form.State());
      const QString host = Temp_folder() + "/new.bin";
      // 40000 bytes span three extents, so there are several entries to release if the add fails
      // after it has begun writing.
      Write_bytes(host, Pattern(40000));
      e.query.open_files = {host};
      // Armed immediately before the command, after the image and the host file are ready, so that
      // the command is what meets the fault.
      kd::Inject_host_fault(op, EIO);
      e.Action("File_add")->trigger();
      QCOMPARE(e.query.errors.size(), 1);
      QVERIFY(e.query.errors[0].contains(host));
      QCOMPARE(Directory(e.form.State()), directory);
      QVERIFY(e.Cell(0, 2).isEmpty());
      QCOMPARE(kd::KS_kd(e.form.State()), 0);
      // The button must be usable again once the error has been reported.
      QVERIFY(e.Find<QPushButton>("ADD_to_EDD")->isEnabled());
    }
  }

  void Host_faults_in_every_command_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("uses_open_dialog");
    QTest::addColumn<bool>("changes_directory");  // Add removes what it wrote, so only the directory stays
    QTest::newRow("Open") << "FileOpen1" << true << false;
    QTest::newRow("Save") << "FileSave1" << false << false;
    QTest::newRow("Add") << "FileAddItem" << true << true;
    QTest::newRow("Copy out") << "FileCopyItem" << false << false;
  }
  // Runs one command again and again with a fault at a different host operation each time. prepare
  // builds a new editor and notes its state, run arms nothing itself but triggers the command, and
  // check compares everything with what was noted.
  void Host_faults_in_every_command() {
    QFETCH(QString, action);
    QFETCH(bool, uses_open_dialog);
    QFETCH(bool, changes_directory);
    std::unique_ptr<Editor> e;
    QString dir, host, caption;
    std::vector<uint8_t> host_bytes, image, directory;
    QStringList cells;
    // run stores the operation here, because check is told only whether the fault was reached and
    // not which one it was.
    kd::Host_op failed = kd::Host_op::Open;
    const auto cell_texts = [&] {
      QStringList texts;
      // Goes through 4 columns of 16 rows, column by column: l = 17 is column 1, row 1.
      for (int l = 0; l < 64; ++l) texts << e->Cell(l / 16, l % 16);
      return texts;
    };
    const auto prepare = [&] {
      e = std::make_unique<Editor>();
      e->Load(Image());
      dir = Temp_folder();
      host = dir + "/host.edd";
      // Add takes any file, here 20000 bytes. Open needs a valid image, and for Save and Copy out
      // this is the old file that must survive a failed write.
      Write_bytes(host, changes_directory ? Pattern(20000) : Image());
      host_bytes = Read_bytes(host);
      image = Bytes(e->form.State());
      directory = Directory(e->form.State());
      cells = cell_texts();
      caption = e->form.windowTitle();
      (uses_open_dialog ? e->query.open_files : e->query.save_files) = {host};
      // The target already exists, so the save commands ask before replacing it and need a Yes to
      // get as far as the fault.
      if (!uses_open_dialog) e->query.yes_no = {true};  // replace the existing host file
    };
    const auto run = [&](kd::Host_op op, int) {
      failed = op;
      e->Action(qPrintable(action))->trigger();
    };
    const auto check = [&](bool reached) {
      // Without a fault the command simply succeeded, and the comparisons below would not apply.
      if (!reached) return;
      QCOMPARE(e->query.errors.size(), 1);
      QVERIFY(e->query.errors[0].contains(host));
      QVERIFY(e->query.errors[0].contains("Input/output error"));
      QCOMPARE(Directory(e->form.State()), directory);
      // A failed add releases its entries but may leave its data in free blocks, so the full image
      // is compared for the other commands only.
      if (!changes_directory) QCOMPARE(Bytes(e->form.State()), image);
      QCOMPARE(kd::KS_kd(e->form.State()), 0);
      QCOMPARE(cell_texts(), cells);
      QCOMPARE(e->form.windowTitle(), caption);
      // Open and Size fail before add has written anything, so the image stays unmarked. A later
      // failure comes after writing began, and the image remains marked as changed.
      const bool changed = changes_directory && failed != kd::Host_op::Open && failed != kd::Host_op::Size;
      QCOMPARE(e->form.State().KD_changed, changed ? 1 : 0);
      QCOMPARE(Read_bytes(host), host_bytes);
      // Hidden files are listed too, so a temporary file left behind by a failed save would raise
      // the count above 1.
      QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
      QVERIFY(e->Action(qPrintable(action))->isEnabled());
    };
    const int faults = kd::test::Sweep_host_faults(kd::test::All_host_ops, 3, {prepare, run, check});
    // check returns early when no fault was reached, so without this minimum the test could pass
    // having compared nothing.
    QVERIFY2(faults >= 3, qPrintable(QString::number(faults) + " faults reached"));
  }

  void Copy_out_outcomes_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < Copy_out_cases().size(); ++i) QTest::newRow(Copy_out_cases()[i].what) << int(i);
  }
  void Copy_out_outcomes() {
    QFETCH(int, row);
    const auto extras = [](kd::KD_state& kd) {
      // Extent 0 with no records: copying it out must succeed and create a host file of 0 bytes.
      kd::test::Put_entry(kd, 10, 0, "EMPTY", "", 0, 0);
      // 12 records need two blocks, but the second block number is 0, so there is none. Copying
      // writes the 8 records of block 200 and stops at the ninth.
      kd::test::Put_entry(kd, 11, 0, "HOLE", "", 0, 12, {200, 0});
      // GAP has extents 0 and 2 with one record each and no extent 1. The record of extent 0 is
      // copied before the missing extent is noticed, which gives the 1 in the table.
      kd::test::Put_entry(kd, 12, 0, "GAP", "", 0, 1, {201});
      kd::test::Put_entry(kd, 13, 0, "GAP", "", 2, 1, {202});
      // 40000 bytes are 313 records in three extents. They go into the free entries before entry
      // 10, so BIG.DAT is listed in row 2, ahead of the entries placed by hand.
      kd::test::Add_bytes(kd, "BIG", "DAT", Pattern(40000, 3));
    };
    const Copy_out_case& c = Copy_out_cases()[size_t(row)];
    Editor e;
    e.Load(Image(extras));
    // Set by hand to show that copying out does not clear the mark; the image comparison below
    // shows that it changes no bytes either.
    e.form.State().KD_changed = 1;
    const auto image = Bytes(e.form.State());
    const QString out = Temp_folder() + "/out.bin";
    if (c.save != "-") e.query.save_files = {c.save.isEmpty() ? "" : out};
    // A marker text: a cancelled copy must leave the status line as it was, so that row expects
    // "before".
    e.Find<QLabel>("StatusPanel1")->setText("before");
    e.Select(0, c.row);
    e.Find<QPushButton>("LOAD_of_EDD")->click();
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.Status(), c.status);
    QCOMPARE(e.Status_colour(), c.green ? Green : Red);
    QCOMPARE(Bytes(e.form.State()), image);
    QCOMPARE(e.form.State().KD_changed, 1);
    // A negative records value means that no host file may exist, not even an empty one.
    QCOMPARE(QFile::exists(out), c.records >= 0);
    // A copy ends on a record boundary, so HOLE leaves 8 * 128 = 1024 bytes after its error.
    if (c.records >= 0) QCOMPARE(Read_bytes(out).size(), size_t(c.records) * 128);
  }

  void Copy_out_presets_the_name_that_save_then_offers() {
    Editor e;
    e.Load(Image());
    const QString out = Temp_folder() + "/R.TXT";
    e.query.save_files = {out};
    e.Select(0, 0);
    e.Action("FileCopyItem")->trigger();
    QCOMPARE(e.query.offered.last(), QString("save|README.TXT"));
    auto expected = Pattern(3000);
    // The image does not keep a length in bytes, so 3000 bytes come out as 24 whole records, 3072
    // bytes padded with zeros.
    expected.resize(3072, 0);
    QCOMPARE(Read_bytes(out), expected);
    // Copying out counts records, 24 here, whereas add counts bytes.
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->value(), 24);
    e.query.save_files = {""};
    e.Action("FileSave1")->trigger();
    // The next save dialog offers the full path chosen for the copy, not the name of the image.
    // The empty answer cancels it, so nothing is written over that file.
    QCOMPARE(e.query.offered.last(), "save|" + out);
  }

  void Rename_outcomes_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < Rename_cases().size(); ++i) QTest::newRow(Rename_cases()[i].what) << int(i);
  }
  void Rename_outcomes() {
    QFETCH(int, row);
    const Rename_case& c = Rename_cases()[size_t(row)];
    Editor e;
    e.Load(Image());
    e.query.modals = c.renames;
    e.Select(0, c.row);
    e.Action("File_ren")->trigger();
    QVERIFY(e.query.Used_up());
    QCOMPARE(e.Status(), c.status);
    QCOMPARE(e.Status_colour(), c.green ? Green : Red);
    QCOMPARE(e.Cell(0, 0), c.cell0);
    // In this table green coincides with success, and a successful rename is the one outcome that
    // marks the image as changed.
    QCOMPARE(e.form.State().KD_changed, c.green ? 1 : 0);
  }

  void Delete_asks_and_refreshes() {
    Editor e;
    e.Load(Image());
    // Row 7 is an empty cell: the command must report that no file is selected without asking
    // anything.
    e.Select(0, 7);
    e.Find<QPushButton>("DEL_on_EDD")->click();
    QCOMPARE(e.Status(), QString("Файл не выбран."));
    e.Select(0, 0);
    e.form.Controls().Timer1Timer();
    e.query.yes_no = {false};
    e.Action("FileDelItem")->trigger();
    QCOMPARE(e.query.asked.last(), QString("Удалить файл?|README  TXT"));
    // Answering No ends with the same text as having no file selected, and the image stays
    // unmarked.
    QCOMPARE(e.Status(), QString("Файл не выбран."));
    QCOMPARE(e.form.State().KD_changed, 0);
    e.query.yes_no = {true};
    e.Action("File_del")->trigger();
    QCOMPARE(e.Status(), QString("Удален файл: README  TXT"));
    QCOMPARE(e.Status_colour(), Green);
    // OTHER.TXT moves up into the cell of the deleted file, so the listing has no gap.
    QCOMPARE(e.Cell(0, 0), QString("0 OTHER   TXT   1K"));
    // 234 blocks less the one that OTHER.TXT uses.
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("233"));
    QCOMPARE(e.form.State().KD_changed, 1);
    QCOMPARE(kd::KS_kd(e.form.State()), 0);
  }

  void Rename_into_another_user_area() {
    Editor e;
    e.Load(Image());
    e.Select(0, 0);
    // Works the real dialog by keyboard and mouse. The combo box starts at user 0, the file's own
    // area, so five presses of Down reach user 5.
    e.query.modals = {[](QDialog& d) {
      auto* combo = d.findChild<QComboBox*>("ComboBox1");
      combo->setFocus();
      for (int i = 0; i < 5; ++i) QTest::keyClick(combo, Qt::Key_Down);
      QTest::mouseClick(d.findChild<QPushButton*>("FN_OK"), Qt::LeftButton);
      return d.result();
    }};
    e.Action("FileRenItem")->trigger();
    QCOMPARE(e.Cell(0, 0), QString("5 README  TXT   3K"));
  }

  void Right_click_keeps_the_selection() {
    Editor e;
    e.Load(Image());
    e.form.show();
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    e.Select(0, 1);
    const QRect first_cell = grid->visualItemRect(grid->item(0, 0));
    // The press lands on README.TXT while OTHER.TXT is selected, so a right click that selected
    // would move the current row to 0.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, first_cell.center());
    QCOMPARE(grid->currentRow(), 1);
    auto* popup = e.Find<QMenu>("PopupMenu1");
    // The menu may open on a later turn of the event loop, so the check retries until it does.
    QTRY_VERIFY(popup->isVisible());
    popup->hide();
    e.query.yes_no = {true};
    e.Action("File_del")->trigger();
    // The deleted file is the selected one, not the one under the pointer.
    QCOMPARE(e.Status(), QString("Удален файл: OTHER   TXT"));
  }

  void Window_shortcuts_win_over_the_focused_control() {
    Editor e;
    e.Load(Image());
    e.form.show();
    // Window shortcuts work only in the active window, so the key presses below would otherwise do
    // nothing.
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    auto* grid = e.Find<QTableWidget>("Tab_fn");
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    e.query.yes_no = {false};
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(e.query.asked.last(), QString("Удалить файл?|README  TXT"));

    auto* edit1 = e.Find<QLineEdit>("Edit1");
    // A line edit normally takes Ctrl+C for itself to copy text. With the focus there, the key
    // must still start copying out the selected file.
    edit1->setFocus();
    QTRY_VERIFY(edit1->hasFocus());
    e.query.save_files = {""};
    QTest::keyClick(edit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(e.query.offered.last(), QString("save|README.TXT"));

    // Empty answers cancel the dialogs, so this test shows which command each key starts without
    // changing the image.
    e.query.open_files = {""};
    QTest::keyClick(edit1, Qt::Key_Insert);
    QCOMPARE(e.query.offered.last(), QString("open|"));
    QCOMPARE(e.Status(), QString("Отмена чтения файла!"));
    QVERIFY(e.query.Used_up());
  }
};

// Supplies main() and runs each private slot as a test, with rows from the slot of the same name
// ending in _data where there is one.
QTEST_MAIN(File_commands_test)
#include "file_commands_test.moc"
