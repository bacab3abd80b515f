// SPDX-License-Identifier: GPL-3.0-or-later
// The document alone, with no window: what each command changes, its history, the disks of
// a file, the file it came from, and two documents that share nothing.
#include <QtTest>

#include "kd/directory.h"
#include "support/image_fixture.h"
#include "ui/document.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Image_of(const kd::KD_state& kd) { return {kd.KD_image.begin(), kd.KD_image.end()}; }

// A file of three disks: A.BIN on disk 1, disk 2 never formatted, disk 3 blank.
kd::File_bytes Three_disks() {
  auto one = kd::test::Blank_state();
  kd::test::Add_bytes(*one, "A", "BIN", kd::test::Pattern(3000));
  kd::File_bytes file(one->KD_image.begin(), one->KD_image.end());
  // Growing the file to two images pads it with zeros, and that padding is the unformatted disk 2.
  file.resize(2 * kd::Image_size, 0);
  const auto three = kd::test::Blank_state();
  file.insert(file.end(), three->KD_image.begin(), three->KD_image.end());
  return file;
}

}  // namespace

class Document_test : public QObject {
  Q_OBJECT

 private slots:
  // Follows add, rename and delete through undo and redo, comparing the image bytes at each stage,
  // then checks that a new step clears the redo list.
  void Every_command_is_one_step_that_undo_takes_back() {
    kd::test::Temp_dir dir;
    kd::test::Write_file(dir.Path("host.bin"), kd::test::Pattern(5000, 2));
    Image_document doc;
    const Bytes blank = Image_of(doc.State());
    QVERIFY(!doc.Changed() && !doc.Can_undo());

    // A Step is made before the change, with the selection of that moment, and closed by Done with
    // a name and the selection afterwards. Undo returns the first selection and Redo the second.
    Image_document::Step add(doc, {});
    QCOMPARE(doc.Add(kd::test::Key(3, "HOST", "BIN"), dir.Path("host.bin"), [](int64_t) {}, [](int64_t) {}), kd::Add_outcome::Ok);
    add.Done("добавление", {0});
    const Bytes added = Image_of(doc.State());
    Image_document::Step rename(doc, {0});
    QVERIFY(doc.Rename(0, kd::test::Key(3, "NEW", "BIN")));
    rename.Done("переименование", {0});
    Image_document::Step nothing(doc, {0});  // a step that changed nothing is none
    nothing.Done("ничего", {0});
    // The step that changed nothing left no trace, so the rename is still the next one to undo.
    QCOMPARE(doc.Undo_text(), QString("переименование"));
    Image_document::Step remove(doc, {0});
    doc.Delete({0});
    remove.Done("удаление", {});
    QCOMPARE(QString::fromStdString(doc.State().Tab_fn[0]), QString(kd::No_files_text.c_str()));

    QCOMPARE(doc.Undo(), QList<int>{0});  // the selection before the delete
    QCOMPARE(doc.Undo(), QList<int>{0});
    // Two undos took back the delete and the rename, which leaves the image as the add made it.
    QCOMPARE(Image_of(doc.State()), added);
    QCOMPARE(doc.Redo_text(), QString("переименование"));
    QCOMPARE(doc.Undo(), QList<int>{});
    QCOMPARE(Image_of(doc.State()), blank);
    // The bytes are those of the blank image again, yet the document still counts as changed:
    // undoing everything does not reset that.
    QVERIFY(!doc.Can_undo() && doc.Changed());
    QCOMPARE(doc.Redo(), QList<int>{0});
    QCOMPARE(Image_of(doc.State()), added);
    // A new step drops what was undone.
    doc.State().KD_image[kd::Checksum_table] ^= 1;  // damage from outside the history
    // The step starts after the damage was done, so its change is the repair alone.
    Image_document::Step repair(doc, {});
    QCOMPARE(doc.Repair_checksums(), 1);
    repair.Done("исправление КС", {});
    // The rename and the delete were still waiting to be redone; recording the repair discards
    // them.
    QVERIFY(!doc.Can_redo());
    QVERIFY(doc.History_bytes() < 20000);  // the bytes changed, not whole images
  }

  void A_file_of_disks_keeps_each_disks_changes_and_formats_as_a_step() {
    kd::test::Temp_dir dir;
    const std::string path = dir.Path("r.bin");
    const kd::File_bytes three = Three_disks();
    // The file is written to disk as well as handed over in memory, because State_of needs a real
    // file to compare with.
    kd::test::Write_file(path, {three.begin(), three.end()});
    Image_document doc;
    QVERIFY(doc.Take_file(Three_disks(), path));
    QCOMPARE(doc.Disks(), 3);
    QCOMPARE(doc.State_of(path), kd::Known_image_file::State::Unchanged);
    // Deleted without a Step, so it is not in the history. That is why the first Undo further down
    // takes back the format.
    doc.Delete({0});  // on disk 1
    // False reports that the disk is not formatted, but the disk is chosen all the same; the
    // format below applies to it.
    QVERIFY(!doc.Choose_disk(2));
    QVERIFY(!doc.Disk_formatted());
    QCOMPARE(doc.State().Free_K, doc.State().Total_K);  // the blank listing...
    QVERIFY(std::all_of(doc.State().KD_image.begin(), doc.State().KD_image.end(),
                        [](uint8_t b) { return b == 0; }));  // ...of a disk still zero bytes
    // Records its own step under the given name, so no Step object is needed around it.
    doc.Format_chosen_disk("разметка диска 2", {});
    QVERIFY(doc.Disk_formatted());
    QVERIFY(doc.Choose_disk(1));
    QCOMPARE(QString::fromStdString(doc.State().Tab_fn[0]), QString(kd::No_files_text.c_str()));
    // Disk 1 is the chosen one here, yet the whole file must already contain the format made on
    // disk 2.
    const kd::File_bytes& whole = doc.Whole_file();
    QCOMPARE(Bytes(whole.begin() + kd::Image_size, whole.begin() + 2 * kd::Image_size),
             Image_of(*kd::test::Blank_state()));
    // Undo goes back to the disk where the step was made, so the chosen disk changes from 1 to 2.
    QCOMPARE(doc.Undo(), QList<int>{});  // the format, on disk 2
    QCOMPARE(doc.Disk(), 2);
    QVERIFY(!doc.Disk_formatted());
    // Saved elsewhere, that file is the document's; the one it came from is another now.
    const std::string saved = dir.Path("s.bin");
    // Saved does not write anything itself: the caller writes the file first, then tells the
    // document which path now holds its contents.
    kd::test::Write_file(saved, {doc.Whole_file().begin(), doc.Whole_file().end()});
    doc.Saved(saved);
    QVERIFY(!doc.Changed());
    QCOMPARE(doc.Path(), saved);
    QCOMPARE(doc.State_of(saved), kd::Known_image_file::State::Unchanged);
    QCOMPARE(doc.State_of(path), kd::Known_image_file::State::Other);
    // These bytes have the same length as the saved ones but still contain A.BIN, so the change
    // cannot be noticed by size.
    kd::test::Write_file(saved, {three.begin(), three.end()});
    QCOMPARE(doc.State_of(saved), kd::Known_image_file::State::Changed);
  }

  // A new document's file is its one disk, whatever file the document held before.
  void A_new_document_is_one_disk_as_its_file() {
    kd::test::Temp_dir dir;
    kd::test::Write_file(dir.Path("host.bin"), kd::test::Pattern(700));
    for (const kd::Layout* layout : {&kd::Quasi_disk, &kd::Floppy_80}) {
      Image_document doc;
      // Starting from three disks makes a leftover of the old file visible in the size and the
      // disk count checked below.
      QVERIFY(doc.Take_file(Three_disks(), dir.Path("r.bin")));
      // Layouts are told apart by address, since the loop holds pointers to the shared layout
      // objects.
      if (layout == &kd::Quasi_disk)
        doc.Clear();
      else
        doc.New_floppy(*layout);
      QCOMPARE(doc.Disks(), 1);
      Image_document::Step add(doc, {});
      QCOMPARE(doc.Add(kd::test::Key(0, "HOST", "BIN"), dir.Path("host.bin"), [](int64_t) {}, [](int64_t) {}),
               kd::Add_outcome::Ok);
      add.Done("добавление", {0});
      const Bytes added = Image_of(doc.State());
      // With one disk, the whole file and the chosen disk's image must agree after a change, and
      // again after its undo.
      QCOMPARE(Bytes(doc.Whole_file().begin(), doc.Whole_file().end()), added);
      QCOMPARE(doc.Disks(), 1);
      doc.Undo();
      QCOMPARE(Bytes(doc.Whole_file().begin(), doc.Whole_file().end()), Image_of(doc.State()));
      // Guards the comparison above: if Undo did nothing, the file and the image would still
      // agree.
      QVERIFY(Image_of(doc.State()) != added);
      QCOMPARE(static_cast<int>(doc.Whole_file().size()), layout->image_size);
    }
  }

  void Two_documents_share_nothing() {
    kd::test::Temp_dir dir;
    kd::test::Write_file(dir.Path("host.bin"), kd::test::Pattern(100));
    Image_document one, two;
    QVERIFY(two.Take_file(Three_disks(), dir.Path("r.bin")));
    // Taken before the other document is touched and compared twice, after its add and after its
    // Clear.
    const Bytes two_before = Image_of(two.State());
    Image_document::Step step(one, {});
    QCOMPARE(one.Add(kd::test::Key(0, "HOST", "BIN"), dir.Path("host.bin"), [](int64_t) {}, [](int64_t) {}), kd::Add_outcome::Ok);
    step.Done("добавление", {0});
    QCOMPARE(Image_of(two.State()), two_before);
    QVERIFY(!two.Can_undo() && !two.Changed() && two.Disks() == 3);
    // Clear drops the history and the path along with the contents.
    one.Clear();
    QVERIFY(!one.Can_undo() && one.Path().empty());
    QCOMPARE(Image_of(two.State()), two_before);
  }
};

QTEST_MAIN(Document_test)
#include "document_test.moc"
