// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says of a disk's damage, in its language: the wrong checksums and the
// files they lie in, each directory problem with its entries, as kdtool check lists them;
// the notice of a damaged disk; what each directory repair does.
// No historical names: all ours.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "kd/code_pages.h"
#include "kd/dir_check.h"
#include "kd/dir_repair.h"
#include "kd/kd_state.h"

// Where wrong sectors lie: "каталог" when in the directory's blocks, then the listed files
// that claim their blocks (host names, listing order); free blocks are not named.
QStringList Places_of_sectors(const kd::KD_state& kd, const std::vector<int>& sectors,
                              kd::Code_page names);

// "запись 5: блок 300 файла 0:GAME.COM вне блоков данных 2..235"
QString Problem_text(const kd::KD_state& kd, const kd::Dir_problem& problem, kd::Code_page names);

// The check's report: the checksums' line, then the directory's lines.
QStringList Check_report(const kd::KD_state& kd, kd::Code_page names);

// "Образ повреждён: неверных КС 3 (GAME.COM), ошибок каталога 2. Инструмент → Проверка
// образа", or empty for a sound disk.
QString Damage_notice(const kd::KD_state& kd, kd::Code_page names);

// What a repair does to the disk: "блок 57 убран из 0:B.TXT (теряется записей: 8)".
QString Repair_text(const kd::Repair& repair, kd::Code_page names);
