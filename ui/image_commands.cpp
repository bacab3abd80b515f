// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/image_commands.h"

#include <QFileInfo>
#include <algorithm>

#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/salvage.h"
#include "ui/User_query.h"
#include "ui/command_context.h"
#include "ui/dir_grid.h"
#include "ui/disk_check.h"
#include "ui/document.h"
#include "ui/main_controls.h"
#include "ui/ui_helpers.h"

namespace {

// The image dialogs' name filters: quasi-disks or floppies first, as the image is.
QStringList Image_filters(bool floppy_first) {
  const QString disks = QCoreApplication::translate("Image_commands", "Образы КД (*.edd)");
  const QString floppies = QCoreApplication::translate("Image_commands", "Дискеты (*.fdd *.mst)");
  return {floppy_first ? floppies : disks, floppy_first ? disks : floppies,
          QCoreApplication::translate("Image_commands", "Все образы (*.edd *.fdd *.mst *.bin)"),
          QCoreApplication::translate("Image_commands", "Все файлы (*)")};
}

// A file name as a shell takes it as one word, never as an option.
QString Shell_word(const QString& name) {
  const QString word = name.startsWith('-') ? "./" + name : name;
  const auto plain = [](QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || QString("._+/-").contains(c));
  };
  if (!word.isEmpty() && std::all_of(word.begin(), word.end(), plain)) return word;
  return "'" + QString(word).replace("'", "'\\''") + "'";
}

// The command that makes an image of the file at path, which has no image's size: the
// output named after it, .fdd when the nearest image is a floppy.
QString Salvage_hint(const QString& path) {
  const QString name = After_last_slash(path, true);
  bool floppy = false;
  if (QFileInfo(path).size() <= int64_t{kd::Max_disks} * kd::Image_size)  // past that: 16 disks
    floppy = kd::Plan_salvage(kd::Read_host_file(Local(path))).layout->is_floppy;
  return QCoreApplication::translate("Image_commands", "Сделать образ: kdtool salvage %1 %2")
      .arg(Shell_word(name), Shell_word(name + (floppy ? ".fdd" : ".edd")));
}

}  // namespace

Image_commands::Image_commands(Command_context& context, std::function<bool(const std::string&)> open_elsewhere)
    : context_(context),
      document_(context.document),
      controls_(context.controls),
      query_(context.query),
      open_elsewhere_(std::move(open_elsewhere)) {}

// True when the image may be given up: it is unchanged, or the user agreed. Agreeing clears the
// changed mark at once, before anything is replaced, which is why Open remembers the old value.
bool Image_commands::Discard_confirmed() {
  if (document_.Changed() && query_->Ask_yes_no(tr("Продолжить?"), tr("Образ был изменен.")))
    document_.Set_changed(false);
  return !document_.Changed();
}

void Image_commands::New() {
  if (!Discard_confirmed()) return;
  controls_.Close_viewers(true);
  document_.Clear();  // a new image, a new history
  controls_.Show_disks();
  controls_.Show_directory();
  context_.grid.Show_top();
  controls_.Report(tr("Образ Квазидиска очищен."), 0);
  controls_.Show_caption();
}

void Image_commands::Open() { Open_image(query_->Choose_open_file(context_.open_file_name, Image_filters(false))); }

void Image_commands::Open_image(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {  // devices are kdtool's
    controls_.Report(tr("Файл НЕ Открыт! - отмена."), 1);
    return;
  }
  if (open_elsewhere_(Local(path))) return;  // a file is open in one window only
  context_.open_file_name = path;
  Main_controls::Busy_lock lock(controls_);
  kd::File_bytes file;  // the image changes only after a complete read
  if (!Read_image_file(path, file)) return;
  // Asked only now: this window's changes go only when it really loads another image.
  if (!Discard_confirmed()) {
    controls_.Report(tr("Файл НЕ Открыт! - отмена."), 1);
    return;
  }
  controls_.Close_viewers(true);
  const bool formatted = document_.Take_file(std::move(file), Local(path));  // a new history
  const QString read = document_.Is_floppy() ? tr("Файл %1 считан: дискета.") : tr("Файл %1 Считан в Образ КД!");
  controls_.Status(read.arg(After_last_slash(path, false)));
  controls_.Show_disks();
  if (!formatted) Offer_to_format();
  controls_.Show_directory();
  context_.grid.Show_top();
  controls_.Show_caption();
  context_.open_file_name.clear();
  controls_.Start_Timer(0);
  Notice_damage();
}

bool Image_commands::Read_image_file(const QString& path, kd::File_bytes& file) {
  const kd::Image_lock reading(Local(path), kd::Lock_mode::Shared, controls_.Waiting_for(path));
  try {
    const auto reading_starts = [this](int64_t size) {
      controls_.Status(tr("Чтение файла..."));
      controls_.Start_progress(size);
    };
    kd::Load_image_file(Local(path), file, reading_starts,
                        [this](int64_t done) { controls_.Process_events_at(done); }, kd::Image_kinds::Floppies_too);
  } catch (const kd::Image_error& e) {
    if (e.problem != kd::Image_problem::Wrong_size) throw;  // replaced since it was chosen
    controls_.Status(tr("Размер файла НЕ 256К!"));
    controls_.Show_notice(Salvage_hint(path));  // read under the lock still held
    context_.open_file_name.clear();
    controls_.Start_Timer(1);
    return false;
  }
  return true;
}

void Image_commands::Save() {
  const QString path = query_->Choose_save_file(context_.save_file_name, Image_filters(document_.Is_floppy()));
  if (path.isEmpty()) {
    controls_.Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  context_.save_file_name = path;
  const QString short_name = After_last_slash(path, false);
  Main_controls::Busy_lock lock(controls_);
  // kdtool may be changing the same file: what is there is judged, and replaced, under the
  // writer lock, held while the question waits for its answer.
  const kd::Image_lock image_lock(Local(path), kd::Lock_mode::Exclusive, controls_.Waiting_for(path),
                                  kd::Absent::Allow);
  if (!context_.Replace_confirmed(Local(path), short_name, true)) {
    controls_.Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  controls_.Status(tr("Запись файла..."));
  const kd::File_bytes& file = document_.Whole_file();
  controls_.Start_progress(static_cast<int64_t>(file.size()));
  kd::Save_image_file(Local(path), file, [this](int64_t at) { controls_.Process_events_at(at); });
  document_.Saved(Local(path));
  controls_.Show_caption();
  controls_.Report(tr("Файл %1 Записан.").arg(short_name), 0);
}

void Image_commands::New_floppy(int cylinders) {
  if (!Discard_confirmed()) return;
  controls_.Close_viewers(true);
  document_.New_floppy(cylinders == 80 ? kd::Floppy_80 : kd::Floppy_82);  // a new history
  controls_.Show_disks();
  controls_.Show_directory();
  context_.grid.Show_top();
  controls_.Report(tr("Создана пустая дискета."), 0);
  controls_.Show_caption();
}

void Image_commands::Copy_system_area() {
  if (context_.Disk_refused()) return;
  const QString path = query_->Choose_open_file(context_.open_file_name, Image_filters(true));
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {
    controls_.Report(tr("Файл НЕ Открыт! - отмена."), 1);
    return;
  }
  const QString short_name = After_last_slash(path, true);
  kd::File_bytes floppy;
  try {
    const kd::Image_lock reading(Local(path), kd::Lock_mode::Shared, controls_.Waiting_for(path));
    kd::Load_image_file(Local(path), floppy, {}, {}, kd::Image_kinds::Floppies_too);
  } catch (const kd::Image_error& e) {
    if (e.problem != kd::Image_problem::Wrong_size) throw;
  }
  if (floppy.empty() || !kd::File_layout(static_cast<int64_t>(floppy.size()))->is_floppy) {
    controls_.Report(tr("Файл %1 не дискета.").arg(short_name), 1);
    return;
  }
  document_.Copy_system_area(floppy, tr("системная область из %1").arg(short_name), context_.Selected());
  controls_.Report(tr("Системная область скопирована из %1.").arg(short_name), 0);
}

void Image_commands::Offer_to_format() {
  const QList<int> selected = context_.Selected();
  if (document_.Is_floppy()) {
    if (query_->Ask_yes_no(tr("Дискета не размечена. Сделать её пустой?"), tr("Дискета не размечена"), false))
      document_.Format_chosen_disk(tr("разметка дискеты"), selected);
    return;
  }
  const QString k = QString::number(document_.Disk());
  if (query_->Ask_yes_no(tr("Диск %1 не размечен. Разметить?").arg(k), tr("Диск не размечен"), false))
    document_.Format_chosen_disk(tr("разметка диска %1").arg(k), selected);
}

void Image_commands::Choose_disk(int k) {
  if (!document_.Choose_disk(k)) Offer_to_format();  // the disk left keeps its changes until Save
  controls_.Show_directory();
  context_.grid.Show_top();
  controls_.Show_caption();
  Notice_damage();
}

void Image_commands::Notice_damage() {
  if (document_.Disk_formatted())
    controls_.Show_notice(Damage_notice(document_.State(), controls_.Names()));
}
