// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/image_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "ui/User_query.h"
#include "ui/dir_grid.h"
#include "ui/document.h"
#include "ui/form_ren.h"
#include "ui/main_controls.h"
#include "ui/ui_helpers.h"

namespace {

// The status text of an add's outcome.
QString Add_outcome_text(kd::Add_outcome outcome) {
  switch (outcome) {
    case kd::Add_outcome::Ok:
      return QCoreApplication::translate("Image_commands", "Файл добавлен в образ КД.");
    case kd::Add_outcome::No_space:
      return QCoreApplication::translate("Image_commands", "Нет свободного места!");
    case kd::Add_outcome::No_dir_space:
      return QCoreApplication::translate("Image_commands", "Нет свободного места в каталоге!");
    case kd::Add_outcome::Write_failed:
      break;
  }
  return QCoreApplication::translate("Image_commands", "Ошибка записи файла в образ КД.");
}

// Whether one more name is to be replaced: as answered "for all" before, else as the user
// answers the replace question with text, which may itself answer for all.
bool Replace_wanted(User_query& query, std::optional<Replace_answer>& for_all, const QString& text) {
  Replace_answer answer = for_all.value_or(Replace_answer::No);
  if (!for_all) answer = query.Ask_replace(text, QCoreApplication::translate("Image_commands", "Замена файла"));
  if (answer == Replace_answer::Yes_to_all || answer == Replace_answer::No_to_all) for_all = answer;
  return answer == Replace_answer::Yes || answer == Replace_answer::Yes_to_all;
}

// The image dialogs' name filters: quasi-disks or floppies first, as the image is.
QStringList Image_filters(bool floppy_first) {
  const QString disks = QCoreApplication::translate("Image_commands", "Образы КД (*.edd)");
  const QString floppies = QCoreApplication::translate("Image_commands", "Дискеты (*.fdd)");
  return {floppy_first ? floppies : disks, floppy_first ? disks : floppies,
          QCoreApplication::translate("Image_commands", "Все образы (*.edd *.fdd *.bin)"),
          QCoreApplication::translate("Image_commands", "Все файлы (*)")};
}

}  // namespace

Image_commands::Image_commands(Image_document& document, Main_controls& controls, User_query*& query,
                               std::function<bool(const std::string&)> open_elsewhere)
    : document_(document), controls_(controls), query_(query), open_elsewhere_(std::move(open_elsewhere)) {}

Image_commands::~Image_commands() = default;

TForm1& Image_commands::Rename_dialog() {
  if (!form1_) form1_ = new TForm1(document_.State(), controls_.Tab_fn->window());
  return *form1_;
}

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
  controls_.Tab_fn->Show_top();
  controls_.Report(tr("Образ Квазидиска очищен."), 0);
  controls_.Show_caption();
}

void Image_commands::Open() { Open_image(query_->Choose_open_file(open_file_name_, Image_filters(false))); }

void Image_commands::Open_image(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {  // devices are kdtool's
    controls_.Report(tr("Файл НЕ Открыт! - отмена."), 1);
    return;
  }
  if (open_elsewhere_(Local(path))) return;  // a file is open in one window only
  open_file_name_ = path;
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
  controls_.Tab_fn->Show_top();
  controls_.Show_caption();
  open_file_name_.clear();
  controls_.Start_Timer(0);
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
    open_file_name_.clear();
    controls_.Start_Timer(1);
    return false;
  }
  return true;
}

void Image_commands::Save() {
  const QString path = query_->Choose_save_file(save_file_name_, Image_filters(document_.Is_floppy()));
  if (path.isEmpty()) {
    controls_.Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  save_file_name_ = path;
  const QString short_name = After_last_slash(path, false);
  Main_controls::Busy_lock lock(controls_);
  // kdtool may be changing the same file: what is there is judged, and replaced, under the
  // writer lock, held while the question waits for its answer.
  const kd::Image_lock image_lock(Local(path), kd::Lock_mode::Exclusive, controls_.Waiting_for(path),
                                  kd::Absent::Allow);
  if (!Replace_confirmed(Local(path), short_name, true)) {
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
  controls_.Tab_fn->Show_top();
  controls_.Report(tr("Создана пустая дискета."), 0);
  controls_.Show_caption();
}

void Image_commands::Copy_system_area() {
  if (Disk_refused()) return;
  const QString path = query_->Choose_open_file(open_file_name_, Image_filters(true));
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
  if (floppy.empty() || kd::File_layout(static_cast<int64_t>(floppy.size()))->checksums) {
    controls_.Report(tr("Файл %1 не дискета.").arg(short_name), 1);
    return;
  }
  const QList<int> selected = controls_.Tab_fn->Selected_slots();
  document_.Copy_system_area(floppy, tr("системная область из %1").arg(short_name), selected);
  controls_.Report(tr("Системная область скопирована из %1.").arg(short_name), 0);
}

bool Image_commands::Replace_confirmed(const std::string& path, const QString& short_name,
                                       bool may_be_own) {
  if (!kd::Identity_of(path)) return true;  // nothing there to lose
  using State = kd::Known_image_file::State;
  const State state = may_be_own ? document_.State_of(path) : State::Other;
  if (state == State::Unchanged) return true;
  const QString question = state == State::Changed ? tr("Файл %1 изменен другой программой. Заменить?")
                                                     : tr("Файл %1 уже есть. Заменить?");
  return query_->Ask_yes_no(question.arg(short_name), tr("Замена файла"), false);
}

void Image_commands::Offer_to_format() {
  const QList<int> selected = controls_.Tab_fn->Selected_slots();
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
  controls_.Tab_fn->Show_top();
  controls_.Show_caption();
}

bool Image_commands::Disk_refused() {
  if (!document_.Disk_formatted()) controls_.Report(tr("Диск не размечен."), 1);
  return !document_.Disk_formatted();
}

void Image_commands::Check_checksums() {
  if (Disk_refused()) return;
  if (document_.Is_floppy()) {
    controls_.Report(tr("На дискете нет контрольных сумм."), 0);
    return;
  }
  Image_document::Step step(document_, controls_.Tab_fn->Selected_slots());
  const int32_t repaired = document_.Repair_checksums();
  step.Done(tr("исправление КС"), controls_.Tab_fn->Selected_slots());
  controls_.Report(repaired == 0 ? tr("Ошибок КС нет.") : tr("Исправлено ошибок КС: %1").arg(repaired),
                   repaired);
}

int Image_commands::Run_rename_dialog() { return query_->Show_modal(Rename_dialog()); }

// The add command's name loops: until the name in Cur_entry is free or the user cancels.
bool Image_commands::Resolve_name_clash(bool dialog_first) {
  if (dialog_first && Run_rename_dialog() != 1) return false;
  while (kd::Poisk_fn(document_.State(), kd::Cur_slot) != 0) {
    controls_.Report(tr("Файл с таким именем уже есть."), 1);
    if (Run_rename_dialog() != 1) return false;
  }
  return true;
}

void Image_commands::Add() {
  if (!Disk_refused()) Add_host_files({query_->Choose_open_file(open_file_name_, {})});
}

// One report for them all: the one file's outcome, the last failure, or the count added.
bool Image_commands::Add_host_files(const QStringList& paths) {
  if (!paths.isEmpty() && Disk_refused()) return false;
  std::optional<kd::Add_outcome> failed;
  for (const QString& path : paths) {
    const std::optional<kd::Add_outcome> outcome = Add_host_file(path);
    if (!outcome) return false;
    if (*outcome != kd::Add_outcome::Ok) failed = outcome;
  }
  if (failed) {
    controls_.Report(Add_outcome_text(*failed), 1);
  } else if (paths.size() == 1) {
    controls_.Report(Add_outcome_text(kd::Add_outcome::Ok), 0);
  } else if (paths.size() > 1) {
    controls_.Report(tr("Добавлено файлов: %1.").arg(paths.size()), 0);
  }
  return true;
}

std::optional<kd::Add_outcome> Image_commands::Add_host_file(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {
    controls_.Report(tr("Отмена чтения файла!"), 1);
    return std::nullopt;
  }
  open_file_name_ = path;
  kd::KD_state& kd = document_.State();
  kd::Get_fn(kd, path.toStdString());
  QString refusal;
  const bool valid = kd::Name_is_valid(kd.Cur_entry());
  if (!valid && !query_->Ask_yes_no(tr("Имя файла не корректно"), tr("Продолжить?"))) {
    refusal = tr("Имя файла не корректно.");
  } else if (!Resolve_name_clash(!valid)) {
    refusal = tr("Отмена переименования файла.");
  }
  if (!refusal.isEmpty()) {
    kd::Refresh_after_change(kd);  // as the add ends
    controls_.Show_directory();
    controls_.Report(refusal, 1);
    return std::nullopt;
  }
  kd::Add_outcome outcome;
  {
    Main_controls::Busy_lock lock(controls_);
    const auto copy_starting = [this](int64_t size) {
      controls_.Status(tr("Чтение файла..."));
      controls_.Start_progress(size);  // an empty file shows an empty bar
    };
    const kd::Slot key = kd.Cur_entry();  // as the name steps left it
    Image_document::Step step(document_, controls_.Tab_fn->Selected_slots());
    outcome = document_.Add(key, Local(path), copy_starting,
                            [this](int64_t done) { controls_.Process_events_at(done); });
    if (outcome == kd::Add_outcome::Ok)
      step.Done(tr("добавление %1").arg(::Host_name(key)), controls_.Tab_fn->Selected_slots());
    open_file_name_.clear();
  }
  controls_.Show_directory();
  return outcome;
}

void Image_commands::Copy_out() {
  if (Disk_refused()) return;
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    controls_.Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  if (files.size() > 1) {
    Copy_files_out(files);
    return;
  }
  const int slot = files[0];
  save_file_name_ = Host_name(slot);
  controls_.Start_progress(kd::Count_records(document_.State(), slot));  // before the dialog, as copy-out always did
  const QString path = query_->Choose_save_file(save_file_name_, {});
  if (path.isEmpty()) {
    controls_.Start_Timer(0);
    return;
  }
  save_file_name_ = path;
  if (!Replace_confirmed(Local(path), After_last_slash(path, true), false)) {
    controls_.Start_Timer(0);  // as a cancelled dialog ends
    return;
  }
  controls_.Status(tr("Запись файла..."));
  Main_controls::Busy_lock lock(controls_);
  const int flag = Copy_out(slot, path, kd::Links::Follow);
  controls_.Report(flag == 0 ? tr("Файл %1 Записан.").arg(After_last_slash(path, true))
                             : tr("Ошибка чтения файла с образа КД."),
                   flag);
}

int Image_commands::Copy_out(int slot, const QString& path, kd::Links links) {
  const int32_t total = kd::Count_records(document_.State(), slot);  // an empty file copies out empty
  controls_.Start_progress(total);
  return kd::Copy_out_file(
      document_.State(), slot, total, Local(path), [this](int64_t i) { controls_.Process_events_at(i); }, links);
}

// Several files into one folder, each under its default host name, in listing order.
void Image_commands::Copy_files_out(const QList<int>& files) {
  QStringList names;
  for (int slot : files) {
    if (names.contains(Host_name(slot))) {
      controls_.Report(tr("Файлы с одинаковым именем: %1.").arg(Host_name(slot)), 1);
      return;
    }
    names << Host_name(slot);
  }
  const QString folder = query_->Choose_folder(tr("Копировать файлы в папку"));
  if (folder.isEmpty()) {
    controls_.Start_Timer(0);  // as a cancelled copy-out ends
    return;
  }
  Main_controls::Busy_lock lock(controls_);
  std::optional<Replace_answer> for_all;
  int written = 0;
  for (int i = 0; i < files.size(); ++i) {
    const QString path = folder + "/" + names[i];
    if ((QFileInfo(path).exists() || QFileInfo(path).isSymLink()) &&
        !Replace_wanted(*query_, for_all, tr("Файл %1 уже есть. Заменить?").arg(names[i])))
      continue;
    controls_.Status(tr("Запись файла..."));
    if (Copy_out(files[i], path, kd::Links::Refuse) != 0) {  // the name came from the image
      controls_.Report(tr("Ошибка чтения файла с образа КД."), 1);
      controls_.Tab_fn->Select_only(files[0]);
      return;
    }
    ++written;
  }
  controls_.Report(tr("Записано файлов: %1.").arg(written), 0);
  controls_.Tab_fn->Select_only(files[0]);
}

void Image_commands::Rename() {
  if (Disk_refused()) return;
  const int slot = controls_.Tab_fn->Current_selected_slot();
  kd::KD_state& kd = document_.State();
  if (slot < 0 || kd::Slot_is_empty(kd, slot)) {
    controls_.Report(tr("Файл не выбран."), 1);
    return;
  }
  std::copy_n(kd.File_tab[slot].begin(), kd::File_key_size, kd.Cur_entry().begin());
  const int result = Run_rename_dialog();
  if (result == 2) {
    controls_.Report(tr("Отмена переименования файла."), 1);
    return;
  }
  if (result != 1) return;
  const QString old_name = Host_name(slot);
  Image_document::Step step(document_, controls_.Tab_fn->Selected_slots());
  if (!document_.Rename(slot, kd.Cur_entry())) {  // as the dialog left it
    controls_.Report(tr("Файл с таким именем уже есть."), 1);
    return;
  }
  controls_.Show_directory();
  step.Done(tr("переименование %1").arg(old_name), controls_.Tab_fn->Selected_slots());
  controls_.Report(tr("Переименование файла."), 0);
}

void Image_commands::Delete() {
  if (Disk_refused()) return;
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    controls_.Report(tr("Файл не выбран."), 1);
    return;
  }
  if (files.size() > 1) {
    Delete_files(files);
    return;
  }
  const QString name = Eleven_characters(files[0]);
  if (!query_->Ask_yes_no(name, tr("Удалить файл?"))) return;
  const QString host_name = Host_name(files[0]);
  Image_document::Step step(document_, controls_.Tab_fn->Selected_slots());
  document_.Delete(files);
  controls_.Show_directory();
  step.Done(tr("удаление %1").arg(host_name), controls_.Tab_fn->Selected_slots());
  controls_.Report(tr("Удален файл: %1").arg(name), 0);
}

// One question for all, "Нет" the default: Enter must not delete a dozen files.
void Image_commands::Delete_files(const QList<int>& files) {
  QStringList lines;
  for (int i = 0; i < files.size() && i < 10; ++i) lines << Eleven_characters(files[i]);
  if (files.size() > 10) lines << tr("… и ещё %1").arg(files.size() - 10);
  if (!query_->Ask_yes_no(lines.join("\n"), tr("Удалить файлы?"), false)) return;
  Image_document::Step step(document_, controls_.Tab_fn->Selected_slots());
  document_.Delete(files);
  controls_.Show_directory();
  controls_.Report(tr("Удалено файлов: %1.").arg(files.size()), 0);
  controls_.Tab_fn->Select_only(files[0]);
  step.Done(tr("удаление файлов: %1").arg(files.size()), controls_.Tab_fn->Selected_slots());
}

QMimeData* Image_commands::Files_data(const QList<int>& files) {
  if (!drag_folder_) drag_folder_ = std::make_unique<QTemporaryDir>();
  const QString folder = drag_folder_->path() + "/" + QString::number(++drags_);
  QDir().mkpath(folder);
  QList<QUrl> urls;
  for (int slot : files) {
    const QString path = folder + "/" + Host_name(slot);
    const int32_t total = kd::Count_records(document_.State(), slot);
    if (kd::Copy_out_file(
            document_.State(), slot, total, Local(path), [](int64_t) {}, kd::Links::Refuse) != 0) {
      controls_.Report(tr("Ошибка чтения файла с образа КД."), 1);
      return nullptr;
    }
    urls << QUrl::fromLocalFile(path);
  }
  auto* data = new QMimeData;
  data->setUrls(urls);  // a file manager receives real files
  data->setData(Copies_format, Encode_copies(document_.Copies_of(files)));  // another window, exact ones
  return data;
}

void Image_commands::Drag_out(const QList<int>& files) {
  if (QMimeData* data = Files_data(files)) {
    data->setData(Drag_source_format, Drag_source());
    query_->Drag_out(data);
  }
}

QByteArray Image_commands::Drag_source() const {
  return QByteArray::number(QCoreApplication::applicationPid()) + ":" +
         QByteArray::number(reinterpret_cast<quintptr>(this));
}

void Image_commands::Copy_files_to_clipboard() {
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    controls_.Report(tr("Файл не выбран."), 1);
    return;
  }
  if (QMimeData* data = Files_data(files)) {
    QApplication::clipboard()->setMimeData(data);
    controls_.Report(tr("Файлов в буфере: %1.").arg(files.size()), 0);
  }
}

void Image_commands::Paste(std::vector<kd::File_copy> files) {
  if (Disk_refused()) return;
  std::optional<Replace_answer> for_all;
  std::vector<kd::File_copy> kept;
  for (kd::File_copy& file : files) {
    const QString question = tr("Файл %1 уже есть на образе. Заменить?").arg(Name_with_user(file.key));
    if (!document_.Name_taken(file.key) || Replace_wanted(*query_, for_all, question))
      kept.push_back(std::move(file));
  }
  const auto room = document_.Room_for(kept);
  if (room.needed.k > room.free.k) {
    controls_.Report(tr("Не хватает места: нужно %1 K, свободно %2 K.").arg(room.needed.k).arg(room.free.k), 1);
    return;
  }
  if (room.needed.entries > room.free.entries) {
    controls_.Report(
        tr("Не хватает записей каталога: нужно %1, свободно %2.").arg(room.needed.entries).arg(room.free.entries), 1);
    return;
  }
  Image_document::Step step(document_, controls_.Tab_fn->Selected_slots());
  const kd::Add_outcome outcome = document_.Paste(kept);
  controls_.Show_directory();
  if (outcome != kd::Add_outcome::Ok) {
    controls_.Report(Add_outcome_text(outcome), 1);
    return;
  }
  step.Done(tr("вставка %1 файлов").arg(kept.size()), controls_.Tab_fn->Selected_slots());
  controls_.Report(tr("Вставлено файлов: %1.").arg(kept.size()), 0);
}

QList<int> Image_commands::Selected_files() const {
  QList<int> files;
  for (int slot : controls_.Tab_fn->Selected_slots())
    if (!kd::Slot_is_empty(document_.State(), slot)) files << slot;
  return files;
}

QString Image_commands::Host_name(int slot) const { return ::Host_name(document_.State().File_tab[slot]); }

QString Image_commands::Eleven_characters(int slot) const {
  const kd::Slot& file = document_.State().File_tab[slot];
  return From_cp1251(std::string(file.begin() + kd::Name_byte, file.begin() + kd::EX_byte));
}
