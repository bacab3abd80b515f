#include <filesystem>

#include "cli/kdtool.h"
#include "kd/add_file.h"
#include "kd/directory.h"
#include "kd/file_ops.h"
#include "kd/host_file.h"
#include "kd/image_file.h"
#include "kd/names.h"

namespace kdtool {
namespace {

const char* Failure_text(kd::Add_outcome outcome) {
  switch (outcome) {
    case kd::Add_outcome::No_space:
      return "no free space";
    case kd::Add_outcome::No_dir_space:
      return "no free directory entries";
    default:
      return "write failed";
  }
}

void Add_one(kd::KD_state& kd, const std::string& host, const Args& args) {
  if (!kd::Is_existing_file(host)) throw Failure("not a regular file: " + host);
  if (args.as_name.empty()) {
    kd::Get_fn(kd, std::filesystem::absolute(host).string());
    if (!kd::Name_is_valid(kd.Cur_entry())) throw Failure("invalid name: " + host);
  } else {
    kd.Cur_entry() = Parse_name(args.as_name, true);
    kd.Cur_blocks.fill(0);
  }
  if (kd::Poisk_fn(kd, kd::Cur_slot) != 0) {
    if (!args.Has("--replace")) throw Failure("file exists: " + Name_text(kd.Cur_entry()));
    kd::Del_file_kd(kd, kd::Cur_slot);
    kd::Read_dir_kd(kd);
  }
  const auto none = [](int64_t) {};
  const kd::Add_outcome outcome = kd::Add_host_file(kd, host, none, none);
  if (outcome != kd::Add_outcome::Ok) throw Failure(Failure_text(outcome));
  kd::Refresh_after_change(kd);
}

}  // namespace

int Cmd_add(const Args& args) {
  if (!args.as_name.empty() && args.operands.size() != 2)
    throw Usage_error("--as names one file only");
  const kd::Image_lock lock(args.operands[0]);
  auto kd = Load_image(args.operands[0]);
  for (size_t i = 1; i < args.operands.size(); ++i) Add_one(*kd, args.operands[i], args);
  Save_image(*kd, args.operands[0]);
  return 0;
}

}  // namespace kdtool
