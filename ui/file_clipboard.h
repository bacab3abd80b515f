// SPDX-License-Identifier: GPL-3.0-or-later
// Exact files between windows, as the clipboard and a drag carry them under Copies_format:
// per file its 12 key bytes, the size of its records (4 bytes, least significant first) and
// the records; decoding refuses anything else. A drag also carries its window of origin
// ("PID:WINDOW"), so that a drop where it came from does nothing.
// No historical names: all ours.
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "kd/add_file.h"

class QMimeData;

inline const char* const Copies_format = "application/x-kvasar-files";

void Put_copies(QMimeData& data, const std::vector<kd::File_copy>& files);
// Whether data carries exact files, decodable or not.
bool Carries_copies(const QMimeData& data);
// The exact files data carries; none when it carries none or they do not decode.
std::optional<std::vector<kd::File_copy>> Copies_in(const QMimeData& data);

void Put_drag_source(QMimeData& data, const QByteArray& source);
// Empty when data came from no drag of a window.
QByteArray Drag_source_of(const QMimeData& data);
