// SPDX-License-Identifier: GPL-3.0-or-later
// What host_temp's two sides share: names of paths and of temporary files, the test seam.
#include "kd/host_temp.h"

#include <random>

namespace kd {
namespace {

void (*write_hook)(Write_step, const std::string&) = nullptr;

// Windows takes both slashes between a path's parts.
#ifdef _WIN32
constexpr const char* Separators = "/\\";
#else
constexpr const char* Separators = "/";
#endif
constexpr size_t Name_max = 255;  // bytes of a file name, the smallest of the systems' limits

}  // namespace

std::string Folder_of(const std::string& path) {
  const auto slash = path.find_last_of(Separators);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string Name_of(const std::string& path) { return path.substr(path.find_last_of(Separators) + 1); }
void Before_write_step(Write_step step, const std::string& path) {
  if (write_hook) write_hook(step, path);
}

void Set_write_hook(void (*hook)(Write_step step, const std::string& path)) { write_hook = hook; }

// The prefix of what a write leaves beside the file name, or the short one where the name
// leaves no room for it.
std::string Hidden_prefix(const std::string& name, const std::string& kind,
                          const std::string& short_kind) {
  const std::string named = "." + name + kind;
  return named.size() + 6 <= Name_max ? named : short_kind;
}
std::string Random_suffix() {
  static std::random_device random;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'X');
  for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
  return suffix;
}
std::string Temp_prefix(const std::string& name) { return Hidden_prefix(name, ".kd-", ".kd"); }

}  // namespace kd
