// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_clipboard.h"

#include <QMimeData>
#include <algorithm>

namespace {

const char* const Drag_source_format = "application/x-kvasar-drag-source";

QByteArray Encode_copies(const std::vector<kd::File_copy>& files) {
  QByteArray data;
  for (const kd::File_copy& file : files) {
    data.append(reinterpret_cast<const char*>(file.key.data()), kd::File_key_size);
    const auto size = static_cast<uint32_t>(file.records.size());
    for (int i = 0; i < 4; ++i) data.append(static_cast<char>(size >> (8 * i)));
    data.append(reinterpret_cast<const char*>(file.records.data()), static_cast<qsizetype>(size));
  }
  return data;
}

std::optional<std::vector<kd::File_copy>> Decode_copies(const QByteArray& data) {
  std::vector<kd::File_copy> files;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
  const size_t total = static_cast<size_t>(data.size());
  for (size_t at = 0; at < total;) {
    if (total - at < kd::File_key_size + 4) return std::nullopt;
    kd::File_copy file;
    std::copy_n(bytes + at, kd::File_key_size, file.key.begin());
    at += kd::File_key_size;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t{bytes[at + i]} << (8 * i);
    at += 4;
    if (size > total - at || !kd::Entry_in_use(file.key.data())) return std::nullopt;
    file.records.assign(bytes + at, bytes + at + size);
    at += size;
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

void Put_copies(QMimeData& data, const std::vector<kd::File_copy>& files) {
  data.setData(Copies_format, Encode_copies(files));
}

bool Carries_copies(const QMimeData& data) { return data.hasFormat(Copies_format); }

std::optional<std::vector<kd::File_copy>> Copies_in(const QMimeData& data) {
  if (!Carries_copies(data)) return std::nullopt;
  return Decode_copies(data.data(Copies_format));
}

void Put_drag_source(QMimeData& data, const QByteArray& source) {
  data.setData(Drag_source_format, source);
}

QByteArray Drag_source_of(const QMimeData& data) { return data.data(Drag_source_format); }
