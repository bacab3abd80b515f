// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's file commands (add, copy out, rename, delete, view, checksums) and the
// files that come and go: drops, drags, the clipboard and pastes from other windows.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QUrl>

#include "kd/copy_out.h"
#include "kd/directory.h"
#include "kd/names.h"
#include "ui/SDIMAIN.h"
#include "ui/dir_grid.h"
#include "ui/form_ren.h"
#include "ui/viewer.h"
#include "ui/ui_helpers.h"

namespace {

// The status text of an add's outcome.
QString Add_outcome_text(kd::Add_outcome outcome) {
  // There is no default case, so a compiler can warn when an outcome is added. Write_failed leaves
  // the switch for the last return, which also serves a value outside the enum. A free function
  // has no tr(), hence the form's context by name.
  switch (outcome) {
    case kd::Add_outcome::Ok:
      return QCoreApplication::translate("TSDIAppForm", "Файл добавлен в образ КД.");
    case kd::Add_outcome::No_space:
      return QCoreApplication::translate("TSDIAppForm", "Нет свободного места!");
    case kd::Add_outcome::No_dir_space:
      return QCoreApplication::translate("TSDIAppForm", "Нет свободного места в каталоге!");
    case kd::Add_outcome::Write_failed:
      break;
  }
  return QCoreApplication::translate("TSDIAppForm", "Ошибка записи файла в образ КД.");
}

// "3:GAME.COM": a file's user area and name, as kdtool names it.
QString Name_with_user(const kd::Slot& key) {
  // The user area is one hexadecimal digit up to 15: area 10 gives "A:GAME.COM". Only the number
  // is put in upper case, not the name.
  const QString name = From_cp1251(kd::Default_host_name(key));
  return QString::number(key[kd::User_byte], 16).toUpper() + ":" + name;
}

// A dropped file that opens instead of being added: an .edd, or a file of 2 to 16 disks.
bool Looks_like_image(const QString& path) {
  // A missing or empty file has size 0, which divides evenly but fails the lower bound. A file of
  // exactly one disk's size opens only if its name ends in .edd; otherwise it is added like any
  // other. The qint64 casts keep the products and comparisons in 64 bits.
  const qint64 size = QFileInfo(path).size();
  return path.endsWith(".edd", Qt::CaseInsensitive) ||
         (size % kd::Image_size == 0 && size >= 2 * kd::Image_size &&
          size <= qint64{kd::Max_disks} * kd::Image_size);
}

}  // namespace

// A single image replaces the one in the window; anything else is added file by file, so two
// images dropped together are added as files. Paste_files sends a file manager's files here too.
void TSDIAppForm::Drop_files(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths)
    if (!QFileInfo(path).isDir()) files << path;
  // Three paths of which two are files make this true. It is reported last, as the messages of the
  // adds would otherwise cover it.
  const bool folders = files.size() < paths.size();
  Run_command([&] {
    // Both counts are needed: the first shows that nothing else was dropped, the second that the
    // one path is no folder and files[0] exists.
    if (paths.size() == 1 && files.size() == 1 && Looks_like_image(files[0])) {
      // Kept from before the question, so that after a failed load the image still in the window
      // has its old changed state again.
      const bool changed = doc_.Changed();
      if (Discard_confirmed() && !Open_image(files[0])) doc_.Set_changed(changed);
      return;
    }
    // Asked once for the whole drop, and not at all when it held only folders.
    if (!files.isEmpty() && Disk_refused()) return;
    // Add_host_file returns true even when the image had no room, so the next file, perhaps a
    // smaller one, still gets its try.
    for (const QString& file : files)
      if (!Add_host_file(file)) return;  // a cancelled dialog stops the rest
    if (folders) Report(tr("Папки не добавляются."), 1);
  });
}

// Returns null after reporting an error; otherwise the caller owns the data until it passes it to
// a drag or the clipboard.
QMimeData* TSDIAppForm::Files_data(const QList<int>& files) {
  // Made at first use and held by the window, because the receiver may read the files long after
  // this call. QTemporaryDir deletes the folder when it is destroyed.
  if (!drag_folder_) drag_folder_ = std::make_unique<QTemporaryDir>();
  // A new numbered folder for each call, so a later drag does not overwrite the files that the
  // clipboard still points to.
  const QString folder = drag_folder_->path() + "/" + QString::number(++drags_);
  QDir().mkpath(folder);
  QList<QUrl> urls;
  for (int slot : files) {
    const QString path = folder + "/" + Host_name(slot);
    const int32_t total = kd::Count_records(doc_.State(), slot);
    if (kd::Copy_out_file(
            doc_.State(), slot, total, Local(path), [](int64_t) {}, kd::Links::Refuse) != 0) {
      // One failure gives up the whole set. The mime data is not yet allocated here, so there is
      // nothing to free.
      Report(tr("Ошибка чтения файла с образа КД."), 1);
      return nullptr;
    }
    urls << QUrl::fromLocalFile(path);
  }
  auto* data = new QMimeData;
  data->setUrls(urls);  // a file manager receives real files
  data->setData(Copies_format, Encode_copies(doc_.Copies_of(files)));  // another window, exact ones
  return data;
}

void TSDIAppForm::Drag_files_out(const QList<int>& files) {
  if (QMimeData* data = Files_data(files)) {
    // Only a drag carries the source mark. Clipboard data goes without it, so copies can be pasted
    // back into the window they came from.
    data->setData(Drag_source_format, Drag_source());
    query_->Drag_out(data);
  }
}

// The window's address alone could occur in two processes at once; with the process id in front,
// the text names one live window.
QByteArray TSDIAppForm::Drag_source() const {
  return QByteArray::number(QCoreApplication::applicationPid()) + ":" +
         QByteArray::number(reinterpret_cast<quintptr>(this));
}

void TSDIAppForm::Copy_files_to_clipboard() {
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  if (QMimeData* data = Files_data(files)) {
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(data);
    Report(tr("Файлов в буфере: %1.").arg(files.size()), 0);
  }
}

// The editor's own format wins over the file list that comes with it. If it is present but cannot
// be decoded, the paste ends there and does not fall back to the files.
void TSDIAppForm::Paste_files() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  if (data->hasFormat(Copies_format)) {
    if (auto files = Decode_copies(data->data(Copies_format))) Paste_copies(std::move(*files));
    return;
  }
  QStringList paths;  // a file manager's copy: added as a drop adds them
  // Web addresses and other remote links are passed over.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (!paths.isEmpty()) Drop_files(paths);
}

// Works in three stages: settle the name clashes, check the room for what is left, then paste it
// all as one step. Nothing in the image changes before the last stage, so a lack of room leaves it
// as it was.
void TSDIAppForm::Paste_copies(std::vector<kd::File_copy> files) {
  if (Disk_refused()) return;
  // Empty until an answer "for all" is given; from then on it decides later clashes without
  // asking.
  std::optional<Replace_answer> for_all;
  std::vector<kd::File_copy> kept;
  for (kd::File_copy& file : files) {
    if (doc_.Name_taken(file.key)) {
      // The No only fills the variable until the question below replaces it.
      Replace_answer answer = for_all.value_or(Replace_answer::No);
      if (!for_all)
        answer = query_->Ask_replace(tr("Файл %1 уже есть на образе. Заменить?").arg(Name_with_user(file.key)),
                                     tr("Замена файла"));
      if (answer == Replace_answer::Yes_to_all || answer == Replace_answer::No_to_all) for_all = answer;
      // Skips this one file; the others go on.
      if (answer == Replace_answer::No || answer == Replace_answer::No_to_all) continue;
    }
    kept.push_back(std::move(file));
  }
  // Measured for the kept files only, so refused ones do not count. Space and directory entries
  // are separate limits and either can run out first: 12 K needed with 10 K free stops here,
  // however many entries are free.
  const auto room = doc_.Room_for(kept);
  if (room.needed.k > room.free.k) {
    Report(tr("Не хватает места: нужно %1 K, свободно %2 K.").arg(room.needed.k).arg(room.free.k), 1);
    return;
  }
  if (room.needed.entries > room.free.entries) {
    Report(tr("Не хватает записей каталога: нужно %1, свободно %2.").arg(room.needed.entries).arg(room.free.entries), 1);
    return;
  }
  // Taken before the change and closed by End_step after it. A failed paste returns in between,
  // without calling End_step.
  auto step = Begin_step();
  const kd::Add_outcome outcome = doc_.Paste(kept);
  // Ahead of the outcome test, so the grid is refreshed after a failed paste too.
  Show_directory();
  if (outcome != kd::Add_outcome::Ok) {
    Report(Add_outcome_text(outcome), 1);
    return;
  }
  End_step(step, tr("вставка %1 файлов").arg(kept.size()));
  Report(tr("Вставлено файлов: %1.").arg(kept.size()), 0);
}

// Repairs the checksums as well as testing them. The number repaired picks the text and is also
// Report's second argument, where other calls pass 0 for success and 1 for a problem.
void TSDIAppForm::TEST_KSClick() {
  if (Disk_refused()) return;
  auto step = Begin_step();
  const int32_t repaired = doc_.Repair_checksums();
  End_step(step, tr("исправление КС"));
  Report(repaired == 0 ? tr("Ошибок КС нет.") : tr("Исправлено ошибок КС: %1").arg(repaired),
         repaired);
}

// Callers read 1 as accepted and 2 as cancelled; the edited name comes back in Cur_entry.
int TSDIAppForm::Run_rename_dialog() { return query_->Show_modal(Form1()); }

// The add command's name loops: until the name in Cur_entry is free or the user cancels.
bool TSDIAppForm::Resolve_name_clash(bool dialog_first) {
  // An invalid name gets the dialog even when it clashes with nothing; a valid one gets it only
  // after a clash.
  if (dialog_first && Run_rename_dialog() != 1) return false;
  // A result other than 0 means another entry has the name held in Cur_slot. The search runs again
  // after each dialog, since the new name may be taken too.
  while (kd::Poisk_fn(doc_.State(), kd::Cur_slot) != 0) {
    Report(tr("Файл с таким именем уже есть."), 1);
    if (Run_rename_dialog() != 1) return false;
  }
  return true;
}

void TSDIAppForm::ADD_to_EDDClick() {
  // A cancelled dialog gives an empty path, which Add_host_file reports.
  if (!Disk_refused()) Add_host_file(query_->Choose_open_file(open_file_name_));
}

// Returns false when the path is empty or missing, or when the user gives up at the name. A failed
// write or a full image still returns true, which Drop_files relies on to go on with the next
// file.
bool TSDIAppForm::Add_host_file(const QString& path) {
  if (path.isEmpty() || !kd::Is_existing_file(Local(path))) {
    Report(tr("Отмена чтения файла!"), 1);
    return false;
  }
  // Offered by the next open dialog if the name step is cancelled; once an add has been tried, it
  // is cleared.
  open_file_name_ = path;
  kd::KD_state& kd = doc_.State();
  kd::Get_fn(kd, path.toStdString());
  int flag = 0;
  const bool valid = kd::Name_is_valid(kd.Cur_entry());
  // The question comes only for an invalid name. Yes leads on to Resolve_name_clash with the
  // dialog first; No ends the add.
  if (!valid && !query_->Ask_yes_no(tr("Имя файла не корректно"), tr("Продолжить?"))) {
    Status(tr("Имя файла не корректно."));
    flag = 1;
  } else if (!Resolve_name_clash(!valid)) {
    Status(tr("Отмена переименования файла."));
    flag = 1;
  }
  // Saved now because flag is used again below for the outcome of the add, which must not count as
  // a cancel.
  const bool cancelled = flag != 0;
  if (flag == 0) {
    // Held while the file is copied: the progress callback processes events, so a click could
    // otherwise start a second command in the middle of this one.
    Command_lock lock(*this);
    const auto copy_starting = [this](int64_t size) {
      Status(tr("Чтение файла..."));
      // A range of 0..0 would turn the bar into a busy indicator: an empty file shows empty.
      ProgressBar1->setMaximum(static_cast<int>(std::max<int64_t>(size, 1)));
      ProgressBar1->setValue(0);
    };
    const kd::Slot key = kd.Cur_entry();  // as the name steps left it
    auto step = Begin_step();
    const auto outcome =
        doc_.Add(key, Local(path), copy_starting,
                 [this](int64_t done) { Process_events_at(static_cast<int>(done)); });
    // Only a successful add is closed as a step, labelled with the key copied above.
    if (outcome == kd::Add_outcome::Ok)
      End_step(step, tr("добавление %1").arg(From_cp1251(kd::Default_host_name(key))));
    Status(Add_outcome_text(outcome));
    flag = outcome == kd::Add_outcome::Ok ? 0 : 1;
    open_file_name_.clear();
  } else {
    kd::Refresh_after_change(kd);  // the add ends with it; a cancelled name step too
  }
  Show_directory();
  Start_Timer(flag);
  return !cancelled;
}

// One file gets a save dialog and may be renamed there; several go to Copy_files_out, which asks
// for a folder.
void TSDIAppForm::LOAD_of_EDDClick() {
  if (Disk_refused()) return;
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    Report(tr("Файл НЕ Записан! - Отмена записи."), 1);
    return;
  }
  if (files.size() > 1) {
    Copy_files_out(files);
    return;
  }
  const int slot = files[0];
  save_file_name_ = Host_name(slot);
  Start_progress_of(slot);  // before the dialog, as copy-out always did
  const QString path = query_->Choose_save_file(save_file_name_);
  if (path.isEmpty()) {
    Start_Timer(0);
    return;
  }
  save_file_name_ = path;
  // Run_file_dialog turns off the dialog's own overwrite question, so it is asked here.
  if (!Replace_confirmed(Local(path), After_last_slash(path, true), false)) {
    Start_Timer(0);  // as a cancelled dialog ends
    return;
  }
  Status(tr("Запись файла..."));
  Command_lock lock(*this);
  // Links are followed because the user chose this path; where the name comes from the image,
  // Links::Refuse is passed instead.
  const int flag = Copy_out(slot, path, kd::Links::Follow);
  Report(flag == 0 ? tr("Файл %1 Записан.").arg(After_last_slash(path, true))
                   : tr("Ошибка чтения файла с образа КД."),
         flag);
}

// Returns the true count although the bar gets at least 1: an empty file returns 0 with a maximum
// of 1.
int32_t TSDIAppForm::Start_progress_of(int slot) {
  const int32_t total = kd::Count_records(doc_.State(), slot);  // an empty file copies out empty
  ProgressBar1->setValue(0);
  ProgressBar1->setMaximum(std::max(total, 1));  // 0..0 would make a busy indicator
  return total;
}

// Returns 0 on success. The callback processes events during the copy, so both callers hold a
// Command_lock.
int TSDIAppForm::Copy_out(int slot, const QString& path, kd::Links links) {
  const int32_t total = Start_progress_of(slot);
  return kd::Copy_out_file(
      doc_.State(), slot, total, Local(path), [this](int64_t i) { Process_events_at(static_cast<int>(i)); },
      links);
}

// Several files into one folder, each under its default host name, in listing order.
void TSDIAppForm::Copy_files_out(const QList<int>& files) {
  // Names are compared before the folder is asked for, so a clash ends the command with nothing
  // written. Files 3:GAME.COM and 5:GAME.COM differ in the image but would both become GAME.COM on
  // disk.
  QStringList names;
  for (int slot : files) {
    if (names.contains(Host_name(slot))) {
      Report(tr("Файлы с одинаковым именем: %1.").arg(Host_name(slot)), 1);
      return;
    }
    names << Host_name(slot);
  }
  const QString folder = query_->Choose_folder(tr("Копировать файлы в папку"));
  if (folder.isEmpty()) {
    Start_Timer(0);  // as a cancelled copy-out ends
    return;
  }
  Command_lock lock(*this);
  std::optional<Replace_answer> for_all;
  int written = 0;
  for (int i = 0; i < files.size(); ++i) {
    const QString path = folder + "/" + names[i];
    // exists() follows a link and is false when its target is gone, so the link itself is tested
    // as well.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
      // The same scheme as in Paste_copies: ask until an answer "for all" settles the rest.
      Replace_answer answer = for_all.value_or(Replace_answer::No);
      if (!for_all)
        answer = query_->Ask_replace(tr("Файл %1 уже есть. Заменить?").arg(names[i]), tr("Замена файла"));
      if (answer == Replace_answer::Yes_to_all || answer == Replace_answer::No_to_all)
        for_all = answer;
      if (answer == Replace_answer::No || answer == Replace_answer::No_to_all) continue;
    }
    Status(tr("Запись файла..."));
    // The first failure stops the command; files already written stay in the folder.
    if (Copy_out(files[i], path, kd::Links::Refuse) != 0) {  // the name came from the image
      Report(tr("Ошибка чтения файла с образа КД."), 1);
      Tab_fn->Select_only(files[0]);
      return;
    }
    // Skipped files are not counted: five selected and two refused give "Записано файлов: 3."
    ++written;
  }
  Report(tr("Записано файлов: %1.").arg(written), 0);
  Tab_fn->Select_only(files[0]);
}

void TSDIAppForm::File_renClick() {
  if (Disk_refused()) return;
  const int slot = Tab_fn->Current_selected_slot();
  kd::KD_state& kd = doc_.State();
  if (slot < 0 || kd::Slot_is_empty(kd, slot)) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  // The dialog edits this copy of the key, so the entry in File_tab stays as it is until
  // doc_.Rename.
  std::copy_n(kd.File_tab[slot].begin(), kd::File_key_size, kd.Cur_entry().begin());
  const int result = Run_rename_dialog();
  if (result == 2) {
    Report(tr("Отмена переименования файла."), 1);
    return;
  }
  // A result other than 1 or 2 ends the command without a message.
  if (result != 1) return;
  // Read before the rename, after which the slot gives the new name.
  const QString old_name = Host_name(slot);
  auto step = Begin_step();
  // False means the name is taken; the return then skips End_step.
  if (!doc_.Rename(slot, kd.Cur_entry())) {  // as the dialog left it
    Report(tr("Файл с таким именем уже есть."), 1);
    return;
  }
  Show_directory();
  End_step(step, tr("переименование %1").arg(old_name));
  Report(tr("Переименование файла."), 0);
}

void TSDIAppForm::DEL_on_EDDClick() {
  if (Disk_refused()) return;
  const QList<int> files = Selected_files();
  if (files.isEmpty()) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  if (files.size() > 1) {
    Delete_files(files);
    return;
  }
  const QString name = Eleven_characters(files[0]);
  if (!query_->Ask_yes_no(name, tr("Удалить файл?"))) return;
  // Both forms of the name are read before the delete, while the slot still holds the file: the
  // eleven characters for the question and the status text, the host name for the step.
  const QString host_name = Host_name(files[0]);
  auto step = Begin_step();
  doc_.Delete(files);
  Show_directory();
  End_step(step, tr("удаление %1").arg(host_name));
  Report(tr("Удален файл: %1").arg(name), 0);
}

// One question for all, "Нет" the default: Enter must not delete a dozen files.
void TSDIAppForm::Delete_files(const QList<int>& files) {
  QStringList lines;
  // At most ten names, to keep the box small: 13 files show ten lines and "… и ещё 3".
  for (int i = 0; i < files.size() && i < 10; ++i) lines << Eleven_characters(files[i]);
  if (files.size() > 10) lines << tr("… и ещё %1").arg(files.size() - 10);
  if (!query_->Ask_yes_no(lines.join("\n"), tr("Удалить файлы?"), false)) return;
  auto step = Begin_step();
  doc_.Delete(files);
  Show_directory();
  Report(tr("Удалено файлов: %1.").arg(files.size()), 0);
  Tab_fn->Select_only(files[0]);
  End_step(step, tr("удаление файлов: %1").arg(files.size()));
}

void TSDIAppForm::View_file() {
  const int slot = Tab_fn->Current_selected_slot();
  if (slot < 0 || kd::Slot_is_empty(doc_.State(), slot)) {
    Report(tr("Файл не выбран."), 1);
    return;
  }
  // Not modal: show() returns at once, so the editor stays usable and several viewers can be open.
  // The form is passed as parent, and viewers_ keeps track of them.
  auto* viewer = new Viewer(this, doc_.State(), slot, doc_.Disk(), Host_name(slot));
  viewers_ << viewer;
  viewer->show();
}
