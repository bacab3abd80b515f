// SPDX-License-Identifier: GPL-3.0-or-later
// undelete, and ls --deleted beside it: the deleted files a disk's directory still holds, as
// numbered candidates, and bringing them back all or none.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/kdtool.h"
#include "cli/kdtool_disks.h"
#include "cli/kdtool_names.h"
#include "kd/deleted.h"
#include "kd/directory.h"

namespace kdtool {
namespace {

using Files = std::vector<kd::Deleted_file>;
using State = kd::Deleted_file::State;

// A deleted file's name and extension in user area user.
kd::Slot Key_of(const kd::Deleted_file& file, uint8_t user = 0) {
  kd::Slot key{};
  key[kd::User_byte] = user;
  std::copy(file.name.begin(), file.name.end(), key.begin() + kd::Name_byte);
  return key;
}

// "#3 A.TXT": candidate i by its number in ls --deleted, for messages.
std::string Label(const Files& files, size_t i, kd::Code_page page) {
  return "#" + std::to_string(i + 1) + " " + Printable(Name_and_ext(Key_of(files[i])), page);
}

// Numbers in their order with runs of consecutive ones as first..last: "0..2", "5, 9..11".
std::string Runs_text(const std::vector<int>& numbers) {
  std::string text;
  for (size_t i = 0, j = 0; i < numbers.size(); i = ++j) {
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]) +
            (j > i ? ".." + std::to_string(numbers[j]) : "");
  }
  return text;
}

// "entry 4", "entries 0..2", "no block".
std::string Counted(const std::string& one, const std::string& many,
                    const std::vector<int>& numbers) {
  if (numbers.empty()) return "no " + one;
  return (numbers.size() == 1 ? one : many) + " " + Runs_text(numbers);
}

// "block 42 (records 0..7)": the blocks of the file that are no longer surely its own, and
// the records of the file that lie in them.
std::string Overwritten_text(const kd::Deleted_file& file, const kd::Layout& layout) {
  std::vector<int> records;
  for (const auto& [first, last] : file.Records_lost(layout))
    for (int r = first; r <= last; ++r) records.push_back(r);
  return Counted("block", "blocks", file.overwritten) +
         (records.empty() ? "" : " (" + Counted("record", "records", records) + ")");
}

// The extent numbers an incomplete file lacks below its last one.
std::vector<int> Missing_extents(const kd::Deleted_file& file) {
  std::vector<int> missing;
  for (int x = 0; !file.extents.empty() && x < file.extents.back(); ++x)
    if (std::find(file.extents.begin(), file.extents.end(), x) == file.extents.end())
      missing.push_back(x);
  return missing;
}

std::string State_text(const kd::Deleted_file& file) {
  switch (file.state) {
    case State::Whole:
      return "whole";
    case State::Partly_overwritten:
      return "partly overwritten";
    case State::Incomplete:
      break;
  }
  return "incomplete (no " + Counted("extent", "extents", Missing_extents(file)) + ")";
}

const char* State_word(State state) {
  return state == State::Whole        ? "whole"
         : state == State::Incomplete ? "incomplete"
                                      : "partly_overwritten";
}

// The numbers of every candidate of file i's name, when there are several: "; A.TXT
// deleted twice: #3, #4".
std::string Same_name_text(const Files& files, size_t i, kd::Code_page page) {
  std::string numbers;
  size_t count = 0;
  for (size_t j = 0; j < files.size(); ++j)
    if (files[j].name == files[i].name) numbers += (count++ ? ", #" : "#") + std::to_string(j + 1);
  if (count == 1) return "";
  return "; " + Printable(Name_and_ext(Key_of(files[i])), page) + " deleted " +
         (count == 2 ? "twice" : std::to_string(count) + " times") + ": " + numbers;
}

// One candidate's line: "#1 GAME     COM  40K whole, entries 0..2, extents 0..2, blocks 2..41".
std::string Line_of(const kd::KD_state& kd, const Files& files, size_t i, kd::Code_page page) {
  const kd::Deleted_file& file = files[i];
  std::string cell = kd::Cell_text(Key_of(file), kd::Size_k(*kd.layout, file.records)).substr(2);
  cell.insert(8, 1, ' ');  // as ls shows a name
  std::string line = "#" + std::to_string(i + 1) + " " + Printable(cell, page) + " " +
                     State_text(file) + ", " + Counted("entry", "entries", file.entries) + ", " +
                     Counted("extent", "extents", file.extents) + ", " +
                     Counted("block", "blocks", file.blocks);
  if (file.state == State::Partly_overwritten)
    line += "; " + Overwritten_text(file, *kd.layout) + " no longer its own";
  return line + Same_name_text(files, i, page) + "\n";
}

std::string Json_numbers(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return "[" + text + "]";
}

std::string Json_of(const kd::KD_state& kd, const Files& files, size_t i, kd::Code_page page) {
  const kd::Deleted_file& file = files[i];
  const kd::Slot key = Key_of(file);
  std::string lost;
  for (const auto& [first, last] : file.Records_lost(*kd.layout))
    lost += (lost.empty() ? "[" : ",[") + std::to_string(first) + "," + std::to_string(last) + "]";
  return "{\"number\":" + std::to_string(i + 1) +
         ",\"name\":" + Json_string(Field_bytes(key, kd::Name_byte, 8), page) +
         ",\"ext\":" + Json_string(Field_bytes(key, kd::Ext_byte, 3), page) +
         ",\"records\":" + std::to_string(file.records) +
         ",\"size_k\":" + std::to_string(kd::Size_k(*kd.layout, file.records)) + ",\"state\":\"" +
         State_word(file.state) + "\",\"entries\":" + Json_numbers(file.entries) +
         ",\"extents\":" + Json_numbers(file.extents) + ",\"blocks\":" + Json_numbers(file.blocks) +
         ",\"overwritten\":" + Json_numbers(file.overwritten) + ",\"records_lost\":[" + lost + "]}";
}

// The candidates an argument names: "#N", its number in ls --deleted, or a name or pattern
// NAME[.EXT] (a deleted file has no user area); none when nothing matches.
std::vector<size_t> Named(const Files& files, const std::string& argument, kd::Code_page page) {
  if (argument.starts_with('#')) {
    const std::string digits = argument.substr(1);
    const bool number = !digits.empty() && digits.size() <= 3 &&
                        std::all_of(digits.begin(), digits.end(), ::isdigit);
    const size_t n = number ? std::stoul(digits) : 0;
    if (n >= 1 && n <= files.size()) return {n - 1};
    return {};
  }
  if (argument.find(':') != std::string::npos)
    throw Failure(argument +
                  ": a deleted file keeps no user area (--user U brings it back into one)");
  std::vector<kd::Slot> keys;
  for (const kd::Deleted_file& file : files) keys.push_back(Key_of(file));
  return Match_names(keys, argument, page);
}

Failure No_such_deleted_file(const std::string& argument, const std::string& image) {
  return Failure("no such deleted file: " + argument + " (kdtool ls " + image +
                 " --deleted lists them)");
}

// Why candidate chosen[k], to come back as back[k] under user, does not: "" when it does.
std::string Refusal_text(const kd::KD_state& kd, const Files& files,
                         const std::vector<size_t>& chosen, const Files& back, size_t k,
                         kd::Undelete_refusal refusal, uint8_t user, kd::Code_page page) {
  const std::string label = Label(files, chosen[k], page) + ": ";
  const kd::Slot key = Key_of(back[k], user);
  switch (refusal) {
    case kd::Undelete_refusal::None:
      return "";
    case kd::Undelete_refusal::Name_taken:
      if (kd::Listed_slot(kd, key) >= 0)
        return label + Name_text(key, page) +
               " exists (--as [U:]NAME or --user U brings it back beside it)";
      for (size_t j = 0; j < k; ++j)
        if (back[j].name == back[k].name)
          return label + Label(files, chosen[j], page) + " comes back as " + Name_text(key, page) +
                 " too";
      break;
    case kd::Undelete_refusal::Overwritten:
      return label + "partly overwritten: " + Overwritten_text(back[k], *kd.layout) +
             " no longer its own (--force brings it back all the same)";
    case kd::Undelete_refusal::Incomplete:
      return label + State_text(back[k]) + ": it cannot come back";
  }
  return label + Name_text(key, page) + " is taken";
}

// Refuses the whole command, each candidate that cannot come back with its reason.
void Refuse_any(const kd::KD_state& kd, const Files& files, const std::vector<size_t>& chosen,
                const Files& back, uint8_t user, const Args& args) {
  const auto refusals = kd::Undelete_refusals(kd, back, user, args.Has("--force"));
  std::string reasons;
  for (size_t k = 0; k < back.size(); ++k)
    if (const std::string why =
            Refusal_text(kd, files, chosen, back, k, refusals[k], user, args.names);
        !why.empty())
      reasons += why + "\nkdtool: ";
  if (!reasons.empty()) throw Failure(reasons + "nothing is brought back (all or none)");
}

// The candidates the arguments name, each once, in their order; a Failure for an argument
// that names none.
std::vector<size_t> Chosen(const Files& files, const Args& args) {
  std::vector<bool> taken(files.size(), false);
  for (size_t i = 1; i < args.operands.size(); ++i) {
    const std::vector<size_t> named = Named(files, args.operands[i], args.names);
    if (named.empty()) throw No_such_deleted_file(args.operands[i], args.operands[0]);
    for (size_t n : named) taken[n] = true;
  }
  std::vector<size_t> chosen;
  for (size_t i = 0; i < files.size(); ++i)
    if (taken[i]) chosen.push_back(i);
  return chosen;
}

// The one candidate --as renames takes its name and user area: back's name, the user returned.
uint8_t Rename_as(const Files& files, const std::vector<size_t>& chosen, Files& back,
                  const Args& args, uint8_t user) {
  if (chosen.size() > 1) {
    std::string labels;
    for (size_t i : chosen) labels += (labels.empty() ? "" : ", ") + Label(files, i, args.names);
    throw Failure("--as brings back one deleted file; " + args.operands[1] + " names " +
                  Count_text(chosen.size(), "file") + " (" + labels + "): name one by its #N");
  }
  const kd::Slot key = Parse_name(args.as_name, true, args.names, user);
  std::copy(key.begin() + kd::Name_byte, key.begin() + kd::EX_byte, back[0].name.begin());
  return key[kd::User_byte];
}

}  // namespace

int Ls_deleted(const Args& args) {
  const bool json = args.Has("--json");
  std::vector<size_t> matched(args.operands.size(), 0);  // per name argument, on every disk
  const auto report = [&](kd::KD_state& kd, const std::string& front) {
    const Files files = kd::Deleted_files(kd);
    std::vector<bool> shown(files.size(), args.operands.size() == 1);
    for (size_t i = 1; i < args.operands.size(); ++i)
      for (size_t n : Named(files, args.operands[i], args.names)) {
        shown[n] = true;
        ++matched[i];
      }
    std::string text;
    for (size_t i = 0; i < files.size(); ++i) {
      if (!shown[i]) continue;
      if (json)
        text += (text.empty() ? "" : ",") + Json_of(kd, files, i, args.names);
      else
        text += Line_of(kd, files, i, args.names);
    }
    if (json) return "{" + front + "\"deleted\":[" + text + "]}";
    return text.empty() ? "no deleted files\n" : text;
  };
  const std::string text = Each_disk(args.operands[0], args, json, report).text;
  for (size_t i = 1; i < args.operands.size(); ++i)
    if (matched[i] == 0) throw No_such_deleted_file(args.operands[i], args.operands[0]);
  std::fputs(text.c_str(), args.out);
  return 0;
}

int Cmd_undelete(const Args& args) {
  if (!args.as_name.empty() && args.operands.size() > 2)
    throw Usage_error("--as brings back one deleted file: one NAME or #N");
  std::string report;
  Change_disk(args.operands[0], args, [&](Disk_image& image) {
    kd::KD_state& kd = *image.kd;
    const Files files = kd::Deleted_files(kd);
    const std::vector<size_t> chosen = Chosen(files, args);
    Files back;
    for (size_t i : chosen) back.push_back(files[i]);
    uint8_t user = args.user < 0 ? 0 : static_cast<uint8_t>(args.user);
    if (!args.as_name.empty()) user = Rename_as(files, chosen, back, args, user);
    Refuse_any(kd, files, chosen, back, user, args);
    for (size_t k = 0; k < back.size(); ++k) {
      for (int e : back[k].entries)  // the name it comes back under (--as gives another)
        std::copy(back[k].name.begin(), back[k].name.end(), kd.Entry(e) + kd::Name_byte);
      report += Label(files, chosen[k], args.names) + " is back as " +
                Name_text(Key_of(back[k], user), args.names);
      if (back[k].state == State::Partly_overwritten)
        report += "; " + Overwritten_text(back[k], *kd.layout) + " no longer its own";
      report += "\n";
    }
    kd::Undelete(kd, back, user);
  });
  std::fputs(report.c_str(), args.out);
  return 0;
}

}  // namespace kdtool
