// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "ui/User_query.h"
#include "ui/command_context.h"
#include "ui/dir_grid.h"
#include "ui/document.h"
#include "ui/file_clipboard.h"
#include "ui/form_ren.h"
#include "ui/main_controls.h"
#include "ui/ui_helpers.h"

namespace {

// The status text of an add's outcome.
QString Add_outcome_text(kd::Add_outcome outcome) {
  switch (outcome) {
    case kd::Add_outcome::Ok:
      return QCoreApplication::translate("File_commands", "Файл добавлен в образ КД.");
    case kd::Add_outcome::No_space:
      return QCoreApplication::translate("File_commands", "Нет свободного места!");
    case kd::Add_outcome::No_dir_space:
      return QCoreApplication::translate("File_commands", "Нет свободного места в каталоге!");
    case kd::Add_outcome::Write_failed:
      break;
  }
  return QCoreApplication::translate("File_commands", "Ошибка записи файла в образ КД.");
}

// Whether one more name is to be replaced: as answered "for all" before, else as the user
// answers the replace question with text, which may itself answer for all.
bool Replace_wanted(User_query& query, std::optional<Replace_answer>& for_all, const QString& text) {
  Replace_answer answer = for_all.value_or(Replace_answer::No);
  if (!for_all) answer = query.Ask_replace(text, QCoreApplication::translate("File_commands", "Замена файла"));
  if (answer == Replace_answer::Yes_to_all || answer == Replace_answer::No_to_all) for_all = answer;
  return answer == Replace_answer::Yes || answer == Replace_answer::Yes_to_all;
}

// A dropped file that opens instead of being added: an .edd, .fdd or .mst, a file of 2 to 16
// disks, or a floppy.
bool Looks_like_image(const QString& path) {
  const qint64 size = QFileInfo(path).size();
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == "edd" || suffix == "fdd" || suffix == "mst" ||
         (size > kd::Image_size && kd::File_layout(size) != nullptr);
}

}  // namespace

File_commands::File_commands(Command_context& context, std::function<void(const QString&)> open_image)
    : context_(context),
      document_(context.document),
      controls_(context.controls),
      query_(context.query),
      open_image_(std::move(open_image)) {}

File_commands::~File_commands() = default;

TForm1& File_commands::Rename_dialog() {
  if (!form1_) form1_ = new TForm1(document_.State(), context_.grid.window());
  form1_->Take_names_in(controls_.Names());
  return *form1_;
}

int File_commands::Run_rename_dialog() { return query_->Show_modal(Rename_dialog()); }

// The add command's name loops: until the name in Cur_entry is free or the user cancels.
bool File_commands::Resolve_name_clash(bool dialog_first) {
  if (dialog_first && Run_rename_dialog() != 1) return false;
  while (kd::Poisk_fn(document_.State(), kd::Cur_slot) != 0) {
    controls_.Report(tr("Файл с таким именем уже есть."), 1);
    if (Run_rename_dialog() != 1) return false;
  }
  return true;
}

void File_commands::Add() {
  if (!context_.Disk_refused()) Add_host_files({query_->Choose_open_file(context_.open_file_name, {})});
}

// One report for them all: the one file's outcome, the last failure, or the count added.
bool File_commands::Add_host_files(const QStringList& paths) {
  if (!paths.isEmpty() && context_.Disk_refused()) return false;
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

std::optional<kd::Add_outcome> File_commands::Add_host_file(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {
    controls_.Report(tr("Отмена чтения файла!"), 1);
    return std::nullopt;
  }
  context_.open_file_name = path;
  kd::KD_state& kd = document_.State();
  kd::Get_fn(kd, path.toStdString(), controls_.Names());  // with KOI-7, Привет.txt is ПРИВЕТ.TXT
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
    context_.As_step(tr("добавление %1").arg(::Host_name(key, controls_.Names())), [&] {
      outcome = document_.Add(key, Local(path), copy_starting,
                              [this](int64_t done) { controls_.Process_events_at(done); });
      return outcome == kd::Add_outcome::Ok;
    });
    context_.open_file_name.clear();
  }
  controls_.Show_directory();
  return outcome;
}

void File_commands::Copy_out() {
  const QList<int> files = Files_to_act_on(tr("Файл НЕ Записан! - Отмена записи."));
  if (files.size() == 1) Copy_file_out(files[0]);
  if (files.size() > 1) Copy_files_out(files);
}

void File_commands::Copy_file_out(int slot) {
  context_.save_file_name = Host_name(slot);
  controls_.Start_progress(kd::Count_records(document_.State(), slot));  // before the dialog, as copy-out always did
  const QString path = query_->Choose_save_file(context_.save_file_name, {});
  if (path.isEmpty()) {
    controls_.Start_Timer(0);
    return;
  }
  context_.save_file_name = path;
  if (!context_.Replace_confirmed(Local(path), After_last_slash(path, true), false)) {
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

int File_commands::Copy_out(int slot, const QString& path, kd::Links links) {
  const int32_t total = kd::Count_records(document_.State(), slot);  // an empty file copies out empty
  controls_.Start_progress(total);
  return kd::Copy_out_file(
      document_.State(), slot, total, Local(path), [this](int64_t i) { controls_.Process_events_at(i); }, links);
}

// Several files into one folder, each under its default host name, in listing order.
void File_commands::Copy_files_out(const QList<int>& files) {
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
      context_.grid.Select_only(files[0]);
      return;
    }
    ++written;
  }
  controls_.Report(tr("Записано файлов: %1.").arg(written), 0);
  context_.grid.Select_only(files[0]);
}

void File_commands::Rename() {
  if (context_.Disk_refused()) return;
  const int slot = context_.grid.Current_selected_slot();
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
  const auto renamed = [&] { return document_.Rename(slot, kd.Cur_entry()); };  // as the dialog left it
  if (!context_.As_step(tr("переименование %1").arg(Host_name(slot)), renamed)) {
    controls_.Report(tr("Файл с таким именем уже есть."), 1);
    return;
  }
  controls_.Show_directory();
  controls_.Report(tr("Переименование файла."), 0);
}

void File_commands::Delete() {
  const QList<int> files = Files_to_act_on(tr("Файл не выбран."));
  if (files.size() == 1) Delete_file(files[0]);
  if (files.size() > 1) Delete_files(files);
}

void File_commands::Delete_file(int slot) {
  const QString name = Eleven_characters(slot);
  if (!query_->Ask_yes_no(name, tr("Удалить файл?"))) return;
  context_.As_step(tr("удаление %1").arg(Host_name(slot)), [&] {
    document_.Delete({slot});
    return true;
  });
  controls_.Show_directory();
  controls_.Report(tr("Удален файл: %1").arg(name), 0);
}

// One question for all, "Нет" the default: Enter must not delete a dozen files.
void File_commands::Delete_files(const QList<int>& files) {
  QStringList lines;
  for (int i = 0; i < files.size() && i < 10; ++i) lines << Eleven_characters(files[i]);
  if (files.size() > 10) lines << tr("… и ещё %1").arg(files.size() - 10);
  if (!query_->Ask_yes_no(lines.join("\n"), tr("Удалить файлы?"), false)) return;
  context_.As_step(tr("удаление файлов: %1").arg(files.size()), [&] {
    document_.Delete(files);
    controls_.Show_directory();
    context_.grid.Select_only(files[0]);  // the selection the step ends with
    return true;
  });
  controls_.Report(tr("Удалено файлов: %1.").arg(files.size()), 0);
}

QMimeData* File_commands::Files_data(const QList<int>& files) {
  if (!drag_folder_) drag_folder_ = std::make_unique<QTemporaryDir>();
  const QString folder = drag_folder_->path() + "/" + QString::number(++drags_);
  QDir().mkpath(folder);
  const auto copies = document_.Copies_of(files);
  if (!copies) {
    controls_.Report(tr("Ошибка чтения файла с образа КД."), 1);
    return nullptr;
  }
  QList<QUrl> urls;
  for (const kd::File_copy& copy : *copies) {
    const QString path = folder + "/" + ::Host_name(copy.key, controls_.Names());
    kd::Write_host_file(Local(path), copy.records.data(), copy.records.size(), kd::Links::Refuse);
    urls << QUrl::fromLocalFile(path);
  }
  auto* data = new QMimeData;
  data->setUrls(urls);  // a file manager receives real files
  Put_copies(*data, *copies);  // another window, exact ones
  return data;
}

void File_commands::Drag_out(const QList<int>& files) {
  if (QMimeData* data = Files_data(files)) {
    Put_drag_source(*data, Drag_source());
    query_->Drag_out(data);
  }
}

QByteArray File_commands::Drag_source() const {
  return QByteArray::number(QCoreApplication::applicationPid()) + ":" +
         QByteArray::number(reinterpret_cast<quintptr>(this));
}

void File_commands::Copy_files_to_clipboard() {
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

void File_commands::Paste(std::vector<kd::File_copy> files) {
  if (context_.Disk_refused()) return;
  std::optional<Replace_answer> for_all;
  std::vector<kd::File_copy> kept;
  for (kd::File_copy& file : files) {
    const QString question =
        tr("Файл %1 уже есть на образе. Заменить?").arg(Name_with_user(file.key, controls_.Names()));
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
  kd::Add_outcome outcome;
  const bool pasted = context_.As_step(tr("вставка %1 файлов").arg(kept.size()), [&] {
    outcome = document_.Paste(kept);
    return outcome == kd::Add_outcome::Ok;
  });
  controls_.Show_directory();
  if (!pasted) {
    controls_.Report(Add_outcome_text(outcome), 1);
    return;
  }
  controls_.Report(tr("Вставлено файлов: %1.").arg(kept.size()), 0);
}

void File_commands::Paste_from_clipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  if (Carries_copies(*data)) {
    if (auto files = Copies_in(*data)) Paste(std::move(*files));
    return;
  }
  QStringList paths;  // a file manager's copy: added as a drop adds them
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (!paths.isEmpty()) Drop_host_files(paths);
}

void File_commands::Drop_host_files(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths)
    if (!QFileInfo(path).isDir()) files << path;
  if (paths.size() == 1 && files.size() == 1 && Looks_like_image(files[0])) {
    open_image_(files[0]);
    return;
  }
  if (Add_host_files(files) && files.size() < paths.size()) controls_.Report(tr("Папки не добавляются."), 1);
}

void File_commands::Drop_copies(std::vector<kd::File_copy> files, const QByteArray& source) {
  if (source != Drag_source()) Paste(std::move(files));  // else dropped where it came from
}

QList<int> File_commands::Selected_files() const {
  QList<int> files;
  for (int slot : context_.Selected())
    if (!kd::Slot_is_empty(document_.State(), slot)) files << slot;
  return files;
}

QList<int> File_commands::Files_to_act_on(const QString& none_text) {
  if (context_.Disk_refused()) return {};
  const QList<int> files = Selected_files();
  if (files.isEmpty()) controls_.Report(none_text, 1);
  return files;
}

QString File_commands::Host_name(int slot) const {
  return ::Host_name(document_.State().File_tab[slot], controls_.Names());
}

QString File_commands::Eleven_characters(int slot) const {
  const kd::Slot& file = document_.State().File_tab[slot];
  return Shown_text(std::string(file.begin() + kd::Name_byte, file.begin() + kd::EX_byte), controls_.Names());
}
