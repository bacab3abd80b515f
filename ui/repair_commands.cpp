// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/repair_commands.h"

#include <algorithm>

#include "kd/checksum.h"
#include "kd/deleted.h"
#include "kd/dir_check.h"
#include "kd/directory.h"
#include "ui/User_query.h"
#include "ui/check_dialog.h"
#include "ui/command_context.h"
#include "ui/dir_grid.h"
#include "ui/disk_check.h"
#include "ui/document.h"
#include "ui/main_controls.h"
#include "ui/recover_dialog.h"
#include "ui/repair_dialog.h"
#include "ui/ui_helpers.h"

namespace {

// Why a deleted file does not come back under the name it would take.
QString Refusal_text(kd::Undelete_refusal refusal, const QString& name) {
  switch (refusal) {
    case kd::Undelete_refusal::Name_taken:
      return Repair_commands::tr("Не восстановлено: имя %1 уже занято.").arg(name);
    case kd::Undelete_refusal::Overwritten:
      return Repair_commands::tr("Не восстановлено: %1 частично перезаписан.").arg(name);
    case kd::Undelete_refusal::Incomplete:
    case kd::Undelete_refusal::None:
      break;
  }
  return Repair_commands::tr("Не восстановлено: %1 неполон.").arg(name);
}

}  // namespace

Repair_commands::Repair_commands(Command_context& context)
    : context_(context),
      document_(context.document),
      controls_(context.controls),
      query_(context.query) {}

void Repair_commands::Check_checksums() {
  if (context_.Disk_refused()) return;
  if (document_.Is_floppy()) {
    controls_.Report(tr("На дискете нет контрольных сумм."), 0);
    return;
  }
  const QStringList places =
      Places_of_sectors(document_.State(), kd::Wrong_sectors(document_.State()), controls_.Names());
  int32_t repaired = 0;
  context_.As_step(tr("исправление КС"), [&] {
    repaired = document_.Repair_checksums();
    return true;
  });
  QString text = tr("Ошибок КС нет.");
  if (repaired > 0)
    text = places.isEmpty()
               ? tr("Исправлено ошибок КС: %1").arg(repaired)
               : tr("Исправлено ошибок КС: %1 (%2)").arg(repaired).arg(places.join(", "));
  controls_.Report(text, repaired);
}

void Repair_commands::Check_image() {
  if (context_.Disk_refused()) return;
  Check_dialog dialog(context_.grid.window());
  QObject::connect(&dialog, &Check_dialog::Checksums_repair_asked, &dialog, [&] {
    Check_checksums();
    Show_check(dialog);
  });
  QObject::connect(&dialog, &Check_dialog::Directory_repair_asked, &dialog, [&] {
    Repair_directory();
    Show_check(dialog);
  });
  Show_check(dialog);
  query_->Show_modal(dialog);
}

void Repair_commands::Show_check(Check_dialog& dialog) {
  const kd::KD_state& kd = document_.State();
  dialog.Show(Check_report(kd, controls_.Names()), !kd::Wrong_sectors(kd).empty(),
              !kd::Check_directory(kd).empty());
}

void Repair_commands::Repair_directory() {
  Repair_dialog dialog(document_.State(), controls_.Names(), context_.grid.window());
  if (query_->Show_modal(dialog) != 1) {
    controls_.Report(tr("Отмена исправления каталога."), 1);
    return;
  }
  const std::vector<kd::Repair> plan = dialog.Plan();
  context_.As_step(tr("исправление каталога"), [&] { return document_.Repair_directory(plan); });
  controls_.Show_directory();
  const auto mended =
      std::count_if(plan.begin(), plan.end(), [](const kd::Repair& r) { return r.Applied(); });
  const auto left = static_cast<qsizetype>(plan.size()) - mended;
  controls_.Report(
      left == 0 ? tr("Исправлено ошибок каталога: %1.").arg(mended)
                : tr("Исправлено ошибок каталога: %1, не исправлено: %2.").arg(mended).arg(left),
      left == 0 ? 0 : 1);
}

bool Repair_commands::Recovery_refused(const std::vector<kd::Deleted_file>& files, uint8_t user) {
  const auto refusals = kd::Undelete_refusals(document_.State(), files, user, false);
  for (size_t i = 0; i < files.size(); ++i)
    if (refusals[i] != kd::Undelete_refusal::None) {
      const QString name = Name_with_user(Key_under(files[i], user), controls_.Names());
      controls_.Report(Refusal_text(refusals[i], name), 1);
      return true;
    }
  return false;
}

void Repair_commands::Recover_deleted() {
  if (context_.Disk_refused()) return;
  const std::vector<kd::Deleted_file> deleted = kd::Deleted_files(document_.State());
  if (deleted.empty()) {
    controls_.Report(tr("Удалённых файлов нет."), 1);
    return;
  }
  Recover_dialog dialog(deleted, *document_.State().layout, controls_.Names(),
                        context_.grid.window());
  if (query_->Show_modal(dialog) != 1) {
    controls_.Report(tr("Отмена восстановления."), 1);
    return;
  }
  std::vector<kd::Deleted_file> files;
  for (int i : dialog.Chosen()) files.push_back(deleted[i]);
  const uint8_t user = dialog.User();
  if (Recovery_refused(files, user)) return;
  context_.As_step(tr("восстановление %1 файлов").arg(files.size()), [&] {
    document_.Undelete(files, user);
    controls_.Show_directory();
    QList<int> back;  // the selection the step ends with: the files that came back
    for (const kd::Deleted_file& file : files)
      back << kd::Listed_slot(document_.State(), Key_under(file, user));
    context_.grid.Select(back);
    return true;
  });
  controls_.Report(tr("Восстановлено файлов: %1.").arg(files.size()), 0);
}
