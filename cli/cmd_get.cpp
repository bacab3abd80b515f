#include <filesystem>

#include "cli/kdtool.h"
#include "kd/copy_out.h"
#include "kd/host_file.h"
#include "kd/names.h"

namespace kdtool {

int Cmd_get(const Args& args) {
  auto kd = Load_image(args.operands[0]);
  const std::string& name = args.operands[1];
  const int slot = Find_listed(*kd, Parse_name(name, false), name);
  const int32_t total = kd::Count_records(*kd, slot);
  std::vector<uint8_t> bytes;
  const auto sink = [&](const uint8_t* record) {
    bytes.insert(bytes.end(), record, record + kd::Record_size);
  };
  if (kd::Copy_records(*kd, total, sink, [](int64_t) {}) != 0) throw Failure("read error: " + name);

  const std::string default_name = From_cp1251(kd::Default_host_name(kd->File_tab[slot]));
  std::string dest = args.operands.size() > 2 ? args.operands[2] : default_name;
  // A name that came from the image never leads through a symbolic link.
  kd::Links links = args.operands.size() > 2 ? kd::Links::Follow : kd::Links::Refuse;
  if (std::filesystem::is_directory(dest)) {
    dest = (std::filesystem::path(dest) / default_name).string();
    links = kd::Links::Refuse;
  }
  kd::Write_host_file(dest, bytes.data(), bytes.size(), links);
  return 0;
}

}  // namespace kdtool
