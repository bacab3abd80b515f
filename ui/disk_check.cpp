// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/disk_check.h"

#include <QCoreApplication>
#include <algorithm>
#include <set>

#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/disk_map.h"
#include "ui/ui_helpers.h"

namespace {

// The texts' context for the translations.
struct Disk_check {
  Q_DECLARE_TR_FUNCTIONS(Disk_check)
};

QString Entry_name(const kd::KD_state& kd, int e, kd::Code_page names) {
  kd::Slot key{};
  std::copy_n(kd.Entry(e), kd::Slot_size, key.begin());
  return Name_with_user(key, names);
}

QString N(int64_t n) { return QString::number(n); }

// What is wrong, without the entries it was found in. The arguments go in at once: a name
// may hold a "%".
QString What_is_wrong(const kd::KD_state& kd, const kd::Dir_problem& p, kd::Code_page names) {
  using Kind = kd::Dir_problem::Kind;
  const QString name = Entry_name(kd, p.entry, names);
  switch (p.kind) {
    case Kind::Block_outside:
      return Disk_check::tr("блок %1 файла %2 вне блоков данных 2..%3")
          .arg(N(p.value), name, N(kd.Max_blok - 1));
    case Kind::Block_shared:
      return Disk_check::tr("блок %1 занят файлами %2 и %3")
          .arg(N(p.value), name, Entry_name(kd, p.other, names));
    case Kind::Block_twice:
      return Disk_check::tr("блок %1 дважды в файле %2").arg(N(p.value), name);
    case Kind::RC_too_big:
      return Disk_check::tr("в экстенте файла %1 записей %2 (не больше 128)").arg(name, N(p.value));
    case Kind::Extent_missing:
      if (p.last > p.value)
        return Disk_check::tr("у файла %1 нет экстентов %2..%3, но есть следующий")
            .arg(name, N(p.value), N(p.last));
      return Disk_check::tr("у файла %1 нет экстента %2, но есть следующий").arg(name, N(p.value));
    case Kind::No_first_extent:
      return Disk_check::tr("у файла %1 нет экстента 0").arg(name);
    case Kind::Extent_twice:
      return Disk_check::tr("у файла %1 экстент %2 дважды").arg(name, N(p.value));
    case Kind::Bad_user:
      break;
  }
  return Disk_check::tr(
             "байт пользователя 0x%1 не номер пользователя и не метка свободной записи (список его "
             "пропускает)")
      .arg(QString::number(p.value, 16).toUpper().rightJustified(2, '0'));
}

// "12, 13, 400", at most 20 sectors named.
QString Sector_numbers(const std::vector<int>& sectors) {
  constexpr size_t Shown = 20;
  QStringList numbers;
  for (size_t i = 0; i < sectors.size() && i < Shown; ++i) numbers << QString::number(sectors[i]);
  if (sectors.size() > Shown) numbers << Disk_check::tr("… и ещё %1").arg(sectors.size() - Shown);
  return numbers.join(", ");
}

QString Checksums_line(const kd::KD_state& kd, kd::Code_page names) {
  if (!kd.layout->checksums) return Disk_check::tr("КС: на дискете их нет");
  const std::vector<int> wrong = kd::Wrong_sectors(kd);
  if (wrong.empty()) return Disk_check::tr("КС: в порядке");
  const QString line =
      Disk_check::tr("КС: неверных секторов %1 (%2)").arg(wrong.size()).arg(Sector_numbers(wrong));
  const QStringList places = Places_of_sectors(kd, wrong, names);
  return places.isEmpty() ? line : line + ": " + places.join(", ");
}

}  // namespace

QStringList Places_of_sectors(const kd::KD_state& kd, const std::vector<int>& sectors,
                              kd::Code_page names) {
  std::set<int> blocks;
  for (int s : sectors) blocks.insert(s / kd.layout->records_per_block);
  QStringList places;
  if (!blocks.empty() && *blocks.begin() < 2)
    places << Disk_check::tr("каталог");  // blocks 0 and 1
  std::set<int> files;
  for (int b : blocks)
    for (int slot : kd::Claimants(kd, b)) files.insert(slot);
  for (int slot : files) places << Host_name(kd.File_tab[slot], names);
  return places;
}

QString Problem_text(const kd::KD_state& kd, const kd::Dir_problem& problem, kd::Code_page names) {
  const QString entries =
      problem.other < 0 ? Disk_check::tr("запись %1").arg(problem.entry)
                        : Disk_check::tr("записи %1 и %2").arg(problem.entry).arg(problem.other);
  return entries + ": " + What_is_wrong(kd, problem, names);
}

QStringList Check_report(const kd::KD_state& kd, kd::Code_page names) {
  QStringList lines = {Checksums_line(kd, names)};
  const std::vector<kd::Dir_problem> problems = kd::Check_directory(kd);
  if (problems.empty()) lines << Disk_check::tr("Каталог: в порядке");
  for (const kd::Dir_problem& p : problems) {
    const QString line = Disk_check::tr("Каталог, %1").arg(Problem_text(kd, p, names));
    if (!lines.contains(line)) lines << line;  // a block listed three times is found twice alike
  }
  return lines;
}

QString Damage_notice(const kd::KD_state& kd, kd::Code_page names) {
  const std::vector<int> wrong = kd::Wrong_sectors(kd);
  const size_t problems = kd::Check_directory(kd).size();
  QStringList parts;
  if (!wrong.empty()) {
    const QStringList places = Places_of_sectors(kd, wrong, names);
    parts << (places.isEmpty()
                  ? Disk_check::tr("неверных КС %1").arg(wrong.size())
                  : Disk_check::tr("неверных КС %1 (%2)").arg(wrong.size()).arg(places.join(", ")));
  }
  if (problems > 0) parts << Disk_check::tr("ошибок каталога %1").arg(problems);
  if (parts.isEmpty()) return {};
  return Disk_check::tr("Образ повреждён: %1. Инструмент → Проверка образа").arg(parts.join(", "));
}

QString Repair_text(const kd::Repair& repair, kd::Code_page names) {
  using Action = kd::Repair::Action;
  switch (repair.action) {
    case Action::Report_only:
      if (repair.problem.kind == kd::Dir_problem::Kind::Block_shared)
        return Disk_check::tr("без изменений: файл не выбран");
      return Disk_check::tr("без изменений");
    case Action::Free_entry:
      return Disk_check::tr("запись освобождается");
    case Action::Move_user:
      return Disk_check::tr("запись переходит к пользователю %1")
          .arg(N(repair.new_key[kd::User_byte]));
    case Action::Cut_records:
      return Disk_check::tr("записей остаётся 128 (теряется: %1)")
          .arg(repair.files[0].records_lost);
    case Action::Make_lost_file:
      return Disk_check::tr("записи становятся файлом %1")
          .arg(Name_with_user(repair.new_key, names));
    case Action::Drop_block:
      break;
  }
  QStringList losers;
  for (const kd::Repair_file& file : repair.files)
    if (file.changed)
      losers << Disk_check::tr("%1 (теряется записей: %2)")
                    .arg(Name_with_user(file.key, names), N(file.records_lost));
  return Disk_check::tr("блок %1 убирается из %2").arg(repair.problem.value).arg(losers.join(", "));
}
