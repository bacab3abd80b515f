// SPDX-License-Identifier: GPL-3.0-or-later
// The rename dialog as a widget, driven with key clicks.
#include "ui/form_ren.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "support/image_fixture.h"

namespace {

// Types and clicks in the rename dialog and reads back its fields, its OK button, its result and
// the work entry it edits. Dialog puts the offered entry into a blank disk state and then shows
// the form, because showing is what fills the fields. From there on the form and the tests share
// that state: each key release rebuilds the new name, writes it into the entry and decides whether
// OK is enabled.
struct Dialog {
  explicit Dialog(const kd::Slot& offered) : kd(kd::test::Blank_state()), form(*kd, nullptr) {
    kd->Cur_entry() = offered;
    form.show();
  }
  QLineEdit* Edit(const char* name) { return form.findChild<QLineEdit*>(name); }
  QPushButton* Ok() { return form.findChild<QPushButton*>("FN_OK"); }
  QComboBox* Combo() { return form.findChild<QComboBox*>("ComboBox1"); }
  void Type(const QString& text) {
    // Clearing is not a key press, so the result field follows only from the keys typed
    // afterwards.
    Edit("FN_edit")->clear();
    QTest::keyClicks(Edit("FN_edit"), text);
  }
  // Must stay above form: members are built in this order and destroyed in reverse, and the form
  // is constructed on *kd.
  std::unique_ptr<kd::KD_state> kd;
  TForm1 form;
};

}  // namespace

class Form_ren_test : public QObject {
  Q_OBJECT

 private slots:
  void Showing_fills_the_fields_from_the_work_entry() {
    Dialog d(kd::test::Key(10, "FILE", "TXT"));
    // The user number shows as one hexadecimal digit, 10 as A, followed by a name padded to 8 and
    // an extension of 3.
    QCOMPARE(d.Edit("FN_start")->text(), QString("A FILE    TXT"));
    QCOMPARE(d.Edit("FN_edit")->text(), QString("FILE.TXT"));
    QCOMPARE(d.Combo()->currentText(), QString("A"));
    QVERIFY(d.Edit("FN_end")->text().isEmpty());
    QVERIFY(!d.Ok()->isEnabled());
    QCOMPARE(d.form.windowTitle(), QString("Переименование файла"));
    QCOMPARE(d.form.size(), QSize(300, 200));
    QCOMPARE(d.Combo()->count(), 16);
    QVERIFY(!d.Combo()->isEditable());  // the user number can only be one of the 16

    Dialog no_ext(kd::test::Key(0, "README", ""));
    // The dot is there even when the extension is empty.
    QCOMPARE(no_ext.Edit("FN_edit")->text(), QString("README."));
  }

  void Typing_goes_through_the_filter() {
    Dialog d(kd::test::Key(0, "FILE", "TXT"));
    // clang-format off
    const struct { QString typed, shown; } cases[] = {
        {"readme.txt", "README.TXT"},
        {"a b-c_d", "AABACAD"},
        {"1!~", "1AA"},
    };
    // clang-format on
    for (const auto& c : cases) {
      // Letters turn to capitals, and a blank or a sign outside the permitted set becomes A: in "a
      // b-c_d" the blank, the hyphen and the underscore each give an A, hence AABACAD.
      d.Type(c.typed);
      QCOMPARE(d.Edit("FN_edit")->text(), c.shown);
    }
    // Editing keys pass the filter and are not turned into an A.
    QTest::keyClick(d.Edit("FN_edit"), Qt::Key_Backspace);
    QCOMPARE(d.Edit("FN_edit")->text(), QString("1A"));
    // A Cyrillic letter, which the test's key table cannot type.
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, "ф");
    QApplication::sendEvent(d.Edit("FN_edit"), &cyrillic);
    QCOMPARE(d.Edit("FN_edit")->text(), QString("1AA"));
  }

  // Text another program put on the clipboard, pasted with Ctrl+V where the cursor is: the
  // filter makes its small letters capitals and its other characters 'A', as typed.
  void Ctrl_V_pastes_the_clipboards_text_through_the_filter() {
    Dialog d(kd::test::Key(0, "FILE", "TXT"));
    QApplication::clipboard()->setText("new-1.txt");
    d.Type("X");
    QTest::keyClick(d.Edit("FN_edit"), Qt::Key_Home);
    QTest::keyClick(d.Edit("FN_edit"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.Edit("FN_edit")->text(), QString("NEWA1.TXTX"));
    QCOMPARE(d.Edit("FN_edit")->cursorPosition(), 9);
    QCOMPARE(d.Edit("FN_end")->text(), QString("0 NEWA1   TXT"));
    QVERIFY(d.Ok()->isEnabled());
  }

  // With KOI-7 names the fields show the bytes 0x60..0x7E as Cyrillic capitals, and pasted
  // Cyrillic letters become those bytes as typed ones do; Ъ, which KOI-7 lacks, is "A".
  void Koi7_names_show_and_take_cyrillic_capitals() {
    Dialog d(kd::test::Key(0, "igra", "COM"));
    d.form.hide();
    d.form.Take_names_in(kd::Code_page::Koi7);
    d.form.show();
    QCOMPARE(d.Edit("FN_start")->text(), QString("0 ИГРА    COM"));
    QCOMPARE(d.Edit("FN_edit")->text(), QString("ИГРА.COM"));
    QApplication::clipboard()->setText("мир-ъ.txt");
    d.Edit("FN_edit")->clear();
    QTest::keyClick(d.Edit("FN_edit"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.Edit("FN_edit")->text(), QString("МИРAA.TXT"));
    QCOMPARE(d.Edit("FN_end")->text(), QString("0 МИРAA   TXT"));
    QCOMPARE(d.kd->Cur_entry(), kd::test::Key(0, "mirAA", "TXT"));
  }

  void Make_fn_builds_the_key_on_each_key_release() {
    Dialog d(kd::test::Key(0, "FILE", "TXT"));
    // clang-format off
    const struct { QString typed, result; bool ok; } cases[] = {
        {"ABCDEFGHIJ.COMX", "0 ABCDEFGHCOM", true},
        {"A.B.C", "0 A.B     C  ", true},
        {".TXT", QString(11, ' '), false},
        {"README", "0 README     ", true},
        {"FILE.TXT", "0 FILE    TXT", false},
    };
    // clang-format on
    for (const auto& c : cases) {
      // The last dot splits the name, so A.B.C is name A.B with extension C. Longer parts are cut
      // to 8 and 3. An empty name gives 11 blanks and no OK, and so does the offered name typed
      // again, since nothing would change.
      d.Type(c.typed);
      QCOMPARE(d.Edit("FN_end")->text(), c.result);
      QCOMPARE(d.Ok()->isEnabled(), c.ok);
    }
    d.Type("NEW.COM");
    // The entry already holds the new name while the dialog is open, before OK is pressed.
    QCOMPARE(d.kd->Cur_entry(), kd::test::Key(0, "NEW", "COM"));
  }

  void Changing_the_user_number_alone() {
    Dialog d(kd::test::Key(0, "FILE", "TXT"));
    d.Combo()->setFocus();
    QTest::keyClick(d.Combo(), Qt::Key_Down);
    // Byte 0 of the entry is the user number; the name after it is untouched.
    QCOMPARE(d.kd->Cur_entry()[0], 1);
    QCOMPARE(d.Edit("FN_end")->text(), QString("1 FILE    TXT"));
    QVERIFY(d.Ok()->isEnabled());
    QTest::keyClick(d.Combo(), Qt::Key_Up);
    QCOMPARE(d.kd->Cur_entry()[0], 0);
    // Back at the offered number, the key equals the old one, and OK goes off again.
    QVERIFY(!d.Ok()->isEnabled());
  }

  void A_blank_inside_the_offered_name_is_dropped() {
    Dialog d(kd::test::Key(0, "MY FILE", ""));
    QCOMPARE(d.Edit("FN_edit")->text(), QString("MYFILE."));
    // End changes no text, but its release is enough to build the key. OK comes on because MYFILE
    // differs from the stored name with its blank.
    QTest::keyClick(d.Edit("FN_edit"), Qt::Key_End);
    QCOMPARE(d.Edit("FN_end")->text(), QString("0 MYFILE     "));
    QVERIFY(d.Ok()->isEnabled());
  }

  void Modal_results() {
    Dialog d(kd::test::Key(0, "FILE", "TXT"));
    d.Type("NEW.TXT");
    QTest::mouseClick(d.Ok(), Qt::LeftButton);
    // 1 stands for OK; 2 stands for the other button and for closing the window.
    QCOMPARE(d.form.result(), 1);
    d.form.show();
    QVERIFY(d.Edit("FN_end")->text().isEmpty());  // each showing starts afresh
    QVERIFY(!d.Ok()->isEnabled());
    QTest::mouseClick(d.form.findChild<QPushButton*>("FN_NO"), Qt::LeftButton);
    QCOMPARE(d.form.result(), 2);
    d.form.show();
    d.form.close();
    QCOMPARE(d.form.result(), 2);
  }
};

QTEST_MAIN(Form_ren_test)
#include "form_ren_test.moc"
