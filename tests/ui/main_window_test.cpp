// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, its status feedback and the whole-image commands.
#include <sys/stat.h>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "kd/checksum.h"
#include "kd/host_file.h"
#include "support/image_fixture.h"
#include "support/ui_fixture.h"

namespace {

const QString Caption = "Вектор-06Ц - Сорвикс";

// An image with two files, its checksum table right.
std::vector<uint8_t> Sample_image() {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "README", "TXT", kd::test::Pattern(33 * 1024 - 100));
  kd::test::Add_bytes(*kd, "GAME", "COM", kd::test::Pattern(5000, 2));
  return {kd->KD_image.begin(), kd->KD_image.end()};
}

std::vector<uint8_t> Image_of(Editor& e) {
  return {e.form.State().KD_image.begin(), e.form.State().KD_image.end()};
}

}  // namespace

class Main_window_test : public QObject {
  Q_OBJECT

 private slots:
  void Start_up_state() {
    Editor e;
    QCOMPARE(e.form.windowTitle(), Caption);
    QCOMPARE(e.Cell(0, 0), QString("нет файлов"));
    for (int l = 1; l < 64; ++l) QVERIFY(e.Cell(l / 16, l % 16).isEmpty());
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("234"));
    QCOMPARE(e.Find<QLineEdit>("Edit2")->text(), QString("0"));
    QVERIFY(e.Status().isEmpty());
    QVERIFY(e.Hint_panel().isEmpty());
    QCOMPARE(e.Status_colour(), QApplication::palette().color(QPalette::Button));
    QCOMPARE(e.form.State().KD_changed, 0);
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->maximum(), 100);
    // Fixed size: the client area under the menu bar is 782 x 426.
    QCOMPARE(e.form.minimumSize(), e.form.maximumSize());
    QCOMPARE(e.Find<QWidget>("client")->size(), QSize(782, 426));
    // clang-format off
    const struct { const char* name; QRect place; } places[] = {
        {"Tab_fn", {8, 40, 641, 322}},       {"ADD_to_EDD", {664, 40, 113, 25}},  // 16 rows and the frame
        {"REN_File", {664, 80, 113, 25}},    {"LOAD_of_EDD", {664, 120, 113, 25}},
        {"DEL_on_EDD", {664, 160, 113, 25}}, {"TEST_KS", {664, 232, 113, 25}},
        {"Label5", {656, 296, 113, 81}},     {"ProgressBar1", {8, 384, 766, 17}},
        {"StatusBar", {0, 407, 782, 19}},    {"ToolBar1", {0, 0, 782, 33}},
    };
    // clang-format on
    for (const auto& p : places) {
      const QRect place = e.Find<QWidget>(p.name)->geometry();
      if (QByteArray(p.name) == "Label5") {  // widened and made taller when the font needs it
        QCOMPARE(place.topLeft(), p.place.topLeft());
        QVERIFY(place.width() >= p.place.width() && place.height() >= p.place.height());
      } else {
        QCOMPARE(place, p.place);
      }
    }
    QCOMPARE(e.Find<QPushButton>("ADD_to_EDD")->toolTip(), QString("Добавить файл в образ КД"));
    QCOMPARE(e.Action("FileNew1")->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(e.Action("FileAddItem")->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(e.Action("FileDelItem")->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(e.Action("FileCopyItem")->shortcut(), QKeySequence("Ctrl+C"));
    QCOMPARE(e.Action("EditCopyFiles")->shortcut(), QKeySequence("Ctrl+Shift+C"));
    QCOMPARE(e.Action("EditPasteFiles")->shortcut(), QKeySequence("Ctrl+V"));
    QCOMPARE(e.Action("FileExit1")->statusTip(), QString("Выход из программы"));
    QStringList popup;
    for (QAction* a : e.Find<QMenu>("PopupMenu1")->actions()) popup << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(popup, QStringList({"Добавить файл в образ КД", "Переименовать файл",
                                 "Копировать файл с образа КД на диск", "Просмотр", "Удалить файл из образа КД",
                                 "Копировать файлы", "Вставить файлы", "-",
                                 "Очистить образ КД", "Загрузить EDD файл в образ КД",
                                 "Сохранить образ КД в EDD файл", "-", "Проверить Контр.Суммы образа КД"}));
    QVERIFY(!e.form.windowIcon().isNull());
  }

  void New_asks_only_for_a_changed_image() {
    Editor e;
    e.Action("FileNew1")->trigger();
    QVERIFY(e.query.asked.isEmpty());
    QCOMPARE(e.Status(), QString("Образ Квазидиска очищен."));
    QCOMPARE(e.Status_colour(), Green);

    e.Load(Sample_image());
    e.form.State().KD_changed = 1;
    e.Find<QLabel>("StatusPanel1")->setText("before");
    e.form.Controls().Timer1Timer();
    e.query.yes_no = {false};
    e.Action("FileNew1")->trigger();
    QCOMPARE(e.query.asked.last(), QString("Образ был изменен.|Продолжить?"));
    QCOMPARE(e.Status(), QString("before"));
    QCOMPARE(e.Status_colour(), QApplication::palette().color(QPalette::Button));
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 README"));

    e.query.yes_no = {true};
    e.Action("EDD_Clear")->trigger();
    QCOMPARE(e.Cell(0, 0), QString("нет файлов"));
    QCOMPARE(e.form.State().KD_changed, 0);
    QCOMPARE(e.form.windowTitle(), Caption);
    QVERIFY(e.query.Used_up());
  }

  void Open_outcomes() {
    const QString dir = Temp_folder();
    Write_bytes(dir + "/short.edd", std::vector<uint8_t>(262143));
    Write_bytes(dir + "/long.edd", std::vector<uint8_t>(262145));
    Write_bytes(dir + "/empty.edd", {});
    QCOMPARE(mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    // clang-format off
    const struct { QString path; QString status; } refusals[] = {
        {"", "Файл НЕ Открыт! - отмена."},
        {dir + "/missing.edd", "Файл НЕ Открыт! - отмена."},
        {dir, "Файл НЕ Открыт! - отмена."},  // a folder is no file
        {dir + "/fifo", "Файл НЕ Открыт! - отмена."},
        {"/dev/zero", "Файл НЕ Открыт! - отмена."},
        {dir + "/short.edd", "Размер файла НЕ 256К!"},
        {dir + "/long.edd", "Размер файла НЕ 256К!"},
        {dir + "/empty.edd", "Размер файла НЕ 256К!"},
    };
    // clang-format on
    for (const auto& r : refusals) {
      Editor e;
      e.Load(Sample_image());
      const auto image = Image_of(e);
      e.query.open_files = {r.path};
      e.Action("FileOpen1")->trigger();
      QCOMPARE(e.Status(), r.status);
      QCOMPARE(e.Status_colour(), Red);
      QCOMPARE(Image_of(e), image);
      QCOMPARE(e.Cell(0, 0).left(8), QString("0 README"));
      QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
      QVERIFY(e.query.Used_up());
    }
  }

  void Open_loads_the_image() {
    Editor e;
    const auto image = Sample_image();
    e.Load(image);
    QCOMPARE(Image_of(e), image);
    QCOMPARE(e.Status(), QString("Файл load.edd Считан в Образ КД!"));
    QCOMPARE(e.Status_colour(), Green);
    QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
    QCOMPARE(e.Cell(0, 0), QString("0 README  TXT  33K"));
    QCOMPARE(e.Cell(0, 1), QString("0 GAME    COM   5K"));
    QCOMPARE(e.Find<QLineEdit>("Edit1")->text(), QString("196"));
    QCOMPARE(e.Find<QLineEdit>("Edit2")->text(), QString("38"));
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->value(), 262144);
    QCOMPARE(e.form.State().KD_changed, 0);
    QVERIFY(e.form.OpenDialog_file_name().isEmpty());
    QCOMPARE(e.query.offered.last(), QString("open|"));
  }

  // The changes go only for an image that this window really loads: a cancelled dialog, a
  // file of no image's size or a No keeps them, and only the No was asked.
  void Open_asks_only_before_it_loads_an_image() {
    Editor e;
    e.Load(Sample_image());
    e.form.State().KD_changed = 1;
    const auto image = Image_of(e);
    const QString short_file = Temp_folder() + "/short.edd";
    Write_bytes(short_file, std::vector<uint8_t>(1000));
    e.query.open_files = {"", short_file};
    for (int i = 0; i < 2; ++i) e.Action("FileOpen1")->trigger();
    QVERIFY(e.query.asked.isEmpty());
    QCOMPARE(e.Status(), QString("Размер файла НЕ 256К!"));
    e.query.yes_no = {false};
    e.Load(std::vector<uint8_t>(kd::Image_size, 0xE5));
    QCOMPARE(e.query.asked, QStringList{"Образ был изменен.|Продолжить?"});
    QCOMPARE(e.Status(), QString("Файл НЕ Открыт! - отмена."));
    QCOMPARE(Image_of(e), image);
    QCOMPARE(e.form.State().KD_changed, 1);
    QVERIFY(e.query.Used_up());
  }

  void Open_failing_part_way_keeps_the_image() {
    Editor e;
    e.Load(Sample_image());
    const auto image = Image_of(e);
    const QString path = Temp_folder() + "/other.edd";
    Write_bytes(path, std::vector<uint8_t>(262144, 0x11));
    e.query.open_files = {path};
    kd::Inject_host_fault(kd::Host_op::Read, EIO);
    e.Action("FileOpen1")->trigger();
    QCOMPARE(Image_of(e), image);
    QCOMPARE(e.Cell(0, 0).left(8), QString("0 README"));
    QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
    QCOMPARE(e.query.errors.size(), 1);
    QVERIFY(e.query.errors[0].contains(path));
    QVERIFY(e.query.errors[0].contains("Input/output error"));
    QCOMPARE(e.Status(), QString("Чтение файла..."));
    QVERIFY(e.Action("FileNew1")->isEnabled());
    QVERIFY(e.Find<QPushButton>("ADD_to_EDD")->isEnabled());
  }

  void Save_outcomes() {
    Editor e;
    e.Load(Sample_image());
    e.form.State().KD_changed = 1;
    e.query.save_files = {""};
    e.Action("FileSave1")->trigger();
    QCOMPARE(e.Status(), QString("Файл НЕ Записан! - Отмена записи."));
    QCOMPARE(e.Status_colour(), Red);
    QCOMPARE(e.form.State().KD_changed, 1);

    const QString path = Temp_folder() + "/saved";
    Write_bytes(path, {1, 2, 3});  // another file: replaced after a question
    e.query.save_files = {path};
    e.query.yes_no = {true};
    e.Action("EDD_save")->trigger();
    QCOMPARE(e.query.asked_no_default, QStringList{"Замена файла|Файл saved уже есть. Заменить?"});
    QCOMPARE(Read_bytes(path), Image_of(e));
    QCOMPARE(e.Status(), QString("Файл saved Записан."));
    QCOMPARE(e.form.windowTitle(), Caption + " :saved");
    QCOMPARE(e.form.State().KD_changed, 0);
    QCOMPARE(e.Find<QProgressBar>("ProgressBar1")->value(), 261888);
    QCOMPARE(e.form.SaveDialog_file_name(), path);
    e.query.save_files = {path};
    e.Action("FileSave1")->trigger();
    QCOMPARE(e.query.offered.last(), "save|" + path);  // the next Save offers the same name
    QVERIFY(e.query.Used_up());                        // and asks nothing: it is the image's own file now
  }

  void Save_failing_leaves_the_old_file() {
    for (kd::Host_op op : {kd::Host_op::Create, kd::Host_op::Write, kd::Host_op::Close, kd::Host_op::Replace}) {
      Editor e;
      e.Load(Sample_image());
      e.form.State().KD_changed = 1;
      const QString path = Temp_folder() + "/old.edd";
      Write_bytes(path, {1, 2, 3});
      e.query.save_files = {path};
      e.query.yes_no = {true};
      kd::Inject_host_fault(op, ENOSPC);
      e.Action("FileSave1")->trigger();
      QCOMPARE(Read_bytes(path), std::vector<uint8_t>({1, 2, 3}));
      QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
      QCOMPARE(e.query.errors.size(), 1);
      QVERIFY(e.query.errors[0].contains(path));
      QVERIFY(e.query.errors[0].contains("No space left on device"));
      QCOMPARE(e.Status(), QString("Запись файла..."));
      QCOMPARE(e.form.State().KD_changed, 1);
      QCOMPARE(e.form.windowTitle(), Caption + " :load.edd");
      QVERIFY(e.Action("FileSave1")->isEnabled());
    }
  }

  void Open_then_save_copies_byte_for_byte() {
    Editor e;
    auto image = Sample_image();
    image[kd::Checksum_table + 5] ^= 0xFF;  // a wrong checksum travels unchanged
    image[0x3B000] = 0x42;                  // so does the gap
    e.Load(image);
    const QString path = Temp_folder() + "/copy.edd";
    e.query.save_files = {path};
    e.Action("FileSave1")->trigger();
    QCOMPARE(Read_bytes(path), image);
  }

  void Long_loops_lock_every_entry_point() {
    Editor e;
    const QString path = Temp_folder() + "/a.edd";
    Write_bytes(path, Sample_image());
    bool new_enabled = true, add_enabled = true, popup_enabled = true;
    QTimer::singleShot(0, &e.form, [&] {
      new_enabled = e.Action("FileNew1")->isEnabled();
      add_enabled = e.Find<QPushButton>("ADD_to_EDD")->isEnabled();
      popup_enabled = e.Action("File_del")->isEnabled();
      e.form.close();  // deferred until the command ends
    });
    e.form.show();
    e.query.open_files = {path};
    e.Action("FileOpen1")->trigger();
    QVERIFY(!new_enabled && !add_enabled && !popup_enabled);
    QVERIFY(e.form.isVisible());
    QVERIFY(e.Action("FileNew1")->isEnabled());
    QTRY_VERIFY(!e.form.isVisible());
  }

  void Exit_and_closing() {
    {
      Editor e;
      e.form.show();
      e.query.yes_no = {false};
      e.Action("FileExit1")->trigger();
      QCOMPARE(e.query.asked.last(), QString("Выйти из программы?|Образ КД изменен."));
      QVERIFY(e.form.isVisible());
      e.query.yes_no = {true};
      e.form.State().KD_changed = 1;
      e.Action("FileExit1")->trigger();  // its own question only
      QVERIFY(!e.form.isVisible());
      QVERIFY(e.query.Used_up());
    }
    {
      Editor e;
      e.form.show();
      e.form.State().KD_changed = 1;
      e.query.yes_no = {false};
      e.form.close();
      QVERIFY(e.form.isVisible());
      QCOMPARE(e.query.asked.last(), QString("Образ был изменен.|Продолжить?"));
      e.query.yes_no = {true};
      e.form.close();
      QVERIFY(!e.form.isVisible());
    }
    {
      Editor e;
      e.form.show();
      e.form.close();  // unchanged: closes at once
      QVERIFY(!e.form.isVisible());
      QVERIFY(e.query.asked.isEmpty());
    }
  }

  void Status_colour_lasts_one_second_after_the_latest_report() {
    Editor e;
    e.form.Controls().Start_Timer(0);
    QCOMPARE(e.Status_colour(), Green);
    for (int flag : {3, -1, 1}) {
      e.form.Controls().Start_Timer(flag);
      QCOMPARE(e.Status_colour(), Red);
    }
    QTest::qWait(600);
    e.form.Controls().Start_Timer(0);
    QTest::qWait(600);
    QCOMPARE(e.Status_colour(), Green);  // the second report restarted the second
    QTest::qWait(600);
    QCOMPARE(e.Status_colour(), QApplication::palette().color(QPalette::Button));
  }

  void Shortcuts_act_with_the_focus_anywhere() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&e.form));
    e.form.State().KD_changed = 1;
    // clang-format off
    const struct { const char* focus; QKeySequence key; QString asked; } cases[] = {
        {"Edit1", QKeySequence("Ctrl+N"), "yes/no"},
        {"Tab_fn", QKeySequence("Ctrl+O"), "open dialog"},
        {"Edit2", QKeySequence("Ctrl+S"), "save"},
    };
    // clang-format on
    for (const auto& c : cases) {
      QWidget* w = e.Find<QWidget>(c.focus);
      w->setFocus();
      QTRY_VERIFY(w->hasFocus());
      e.query.unexpected.clear();
      QTest::keySequence(w, c.key);
      QCOMPARE(e.query.unexpected.size(), 1);
      QVERIFY(e.query.unexpected[0].startsWith(c.asked));
    }
  }

  void Hints_reach_panel_0() {
    Editor e;
    QWidget* button = e.Find<QWidget>("TEST_KS");
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    QCOMPARE(e.Hint_panel(), QString("Проверить контрольные суммы образа КД"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(e.Hint_panel().isEmpty());
    QVERIFY(e.Action("FileOpen1")->showStatusText(e.form.menuBar()));  // as a hovered menu item does
    QCOMPARE(e.Hint_panel(), QString("Загрузить файл EDD в образ КД"));
    QCOMPARE(e.Action("FileOpen1")->toolTip(), QString("Open"));
  }

  void About_box() {
    Editor e;
    QString shown;
    e.query.modals = {[&](QDialog& d) {
      shown = d.windowTitle();
      return 1;
    }};
    e.Action("HelpAbout1")->trigger();
    QCOMPARE(shown, QString("About"));
    QVERIFY(!e.form.About_box().findChild<QLabel*>("ProgramIcon")->pixmap().isNull());
    QCOMPARE(e.form.About_box().size(), QSize(298, 216));
    QVERIFY(e.query.Used_up());
  }

  void Checksum_command() {
    Editor e;
    e.Find<QPushButton>("TEST_KS")->click();
    QCOMPARE(e.Status(), QString("Ошибок КС нет."));
    QCOMPARE(e.Status_colour(), Green);

    auto image = Sample_image();
    for (int s : {0, 100, 1887}) image[kd::Checksum_table + 2 * s] ^= 1;
    e.Load(image);
    e.Action("CalcKSItem")->trigger();
    QCOMPARE(e.Status(), QString("Исправлено ошибок КС: 3"));
    QCOMPARE(e.Status_colour(), Red);
    QCOMPARE(e.form.State().KD_changed, 0);
    e.Action("EDD_KS")->trigger();
    QCOMPARE(e.Status(), QString("Ошибок КС нет."));
  }
};

QTEST_MAIN(Main_window_test)
#include "main_window_test.moc"
