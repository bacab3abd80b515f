// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/cpm_text.h"

#include <algorithm>

namespace kd {

// Converts line ends and the end mark between host and CP/M text, each way into a new vector.
std::vector<uint8_t> To_cpm_text(const std::vector<uint8_t>& host) {
  std::vector<uint8_t> cpm;
  cpm.reserve(host.size() + host.size() / 16 + 1);
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] == '\n' && (i == 0 || host[i - 1] != '\r')) cpm.push_back('\r');
    cpm.push_back(host[i]);
  }
  cpm.push_back(End_of_text);
  return cpm;
}

size_t Text_length(std::span<const uint8_t> cpm) {
  constexpr size_t Record = 128;  // CP/M's record, which a file fills up to its end
  const size_t end = static_cast<size_t>(std::find(cpm.begin(), cpm.end(), End_of_text) - cpm.begin());
  if (end < cpm.size() || cpm.empty()) return end;
  const size_t last_record = (cpm.size() - 1) / Record * Record;
  size_t length = end;
  while (length > last_record && cpm[length - 1] == 0) --length;
  return length;
}

std::vector<uint8_t> From_cpm_text(const std::vector<uint8_t>& cpm) {
  const auto end = cpm.begin() + static_cast<std::ptrdiff_t>(Text_length(cpm));
  std::vector<uint8_t> host;
  host.reserve(static_cast<size_t>(end - cpm.begin()));
  for (auto it = cpm.begin(); it != end; ++it)
    if (!(*it == '\r' && it + 1 != end && it[1] == '\n')) host.push_back(*it);
  return host;
}

}  // namespace kd
