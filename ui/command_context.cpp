// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_context.h"

#include "kd/image_file.h"
#include "ui/User_query.h"
#include "ui/dir_grid.h"
#include "ui/document.h"
#include "ui/main_controls.h"

Command_context::Command_context(Image_document& document, Main_controls& controls,
                                 User_query*& query)
    : document(document), controls(controls), grid(*controls.Tab_fn), query(query) {}

QList<int> Command_context::Selected() const { return grid.Selected_slots(); }

bool Command_context::Disk_refused() {
  if (!document.Disk_formatted()) controls.Report(tr("Диск не размечен."), 1);
  return !document.Disk_formatted();
}

bool Command_context::Replace_confirmed(const std::string& path, const QString& short_name,
                                        bool may_be_own) {
  if (!kd::Identity_of(path)) return true;  // nothing there to lose
  using State = kd::Known_image_file::State;
  const State state = may_be_own ? document.State_of(path) : State::Other;
  if (state == State::Unchanged) return true;
  const QString question = state == State::Changed
                               ? tr("Файл %1 изменен другой программой. Заменить?")
                               : tr("Файл %1 уже есть. Заменить?");
  return query->Ask_yes_no(question.arg(short_name), tr("Замена файла"), false);
}

bool Command_context::As_step(const QString& text, const std::function<bool()>& change) {
  Image_document::Step step(document, Selected());
  const bool kept = change();
  if (kept) step.Done(text, Selected());
  return kept;
}
