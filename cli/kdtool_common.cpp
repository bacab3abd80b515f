#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/kdtool.h"
#include "kd/checksum.h"
#include "kd/directory.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/names.h"
#include "kd/rename_text.h"

namespace kdtool {
namespace {

// Converts text between encodings; nullopt when a character has no place in the target.
std::optional<std::string> Convert(const char* from, const char* to, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in_ptr = in.data();
  char* out_ptr = out.data();
  size_t in_left = in.size(), out_left = out.size();
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

bool Args::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::string From_cp1251(const std::string& bytes) {
  std::string out;
  for (char c : bytes)  // byte by byte, so that the one undefined code shows as U+FFFD
    out += Convert("CP1251", "UTF-8", std::string(1, c)).value_or("\xEF\xBF\xBD");
  return out;
}

std::string Field_text(const kd::Slot& slot, int first, int count) {
  std::string text(slot.begin() + first, slot.begin() + first + count);
  text.erase(text.find_last_not_of(' ') + 1);
  return From_cp1251(text);
}

std::unique_ptr<kd::KD_state> Load_image(const std::string& path) {
  const std::vector<uint8_t> image = kd::Load_image_file(path);
  auto kd = std::make_unique<kd::KD_state>();
  kd::Clear_KD(*kd);
  std::copy(image.begin(), image.end(), kd->KD_image.begin());
  kd::Read_dir_kd(*kd);
  return kd;
}

void Save_image(kd::KD_state& kd, const std::string& path) {
  kd::KS_kd(kd);
  kd::Save_image_file(path, kd.KD_image);
}

kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user) {
  const auto invalid = [&] { return Failure("invalid name: " + argument); };
  kd::Slot key{};
  key[kd::User_byte] = default_user;
  std::string text = argument;
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    const std::string user = text.substr(0, colon);
    text.erase(0, colon + 1);
    const bool decimal =
        !user.empty() && user.size() <= 2 &&
        std::all_of(user.begin(), user.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (decimal && std::stoi(user) <= 15) {
      key[kd::User_byte] = static_cast<uint8_t>(std::stoi(user));
    } else if (user.size() == 1 && std::isxdigit(static_cast<unsigned char>(user[0]))) {
      key[kd::User_byte] = static_cast<uint8_t>(std::stoi(user, nullptr, 16));
    } else {
      throw invalid();
    }
  }
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  const auto encoded = Convert("UTF-8", "CP1251", text);
  if (!encoded) throw invalid();
  if (new_name && !std::all_of(encoded->begin(), encoded->end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '.';
      }))
    throw invalid();
  kd::Make_fn(key, *encoded, "");  // the rename dialog's split: last ".", cut to 8.3
  key[kd::EX_byte] = 0;
  if (!kd::Name_is_valid(key)) throw invalid();
  return key;
}

int Find_listed(const kd::KD_state& kd, const kd::Slot& key, const std::string& argument) {
  const int slot = kd::Listed_slot(kd, key);
  if (slot < 0) throw Failure("no such file: " + argument);
  return slot;
}

std::string Name_text(const kd::Slot& key) {
  char user[4];
  std::snprintf(user, sizeof user, "%X", key[kd::User_byte]);
  const std::string ext = Field_text(key, kd::Ext_byte, 3);
  return std::string(user) + ":" + Field_text(key, kd::Name_byte, 8) +
         (ext.empty() ? "" : "." + ext);
}

}  // namespace kdtool
