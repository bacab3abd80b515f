// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of kdtool's commands: errors, image files, name arguments, host files and
// the text of names.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kd/add_file.h"
#include "kd/host_writer.h"
#include "kd/image_file.h"
#include "kd/kd_state.h"

namespace kdtool {

// A failure to report as "kdtool: <message>" with exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A host file that a command would replace only with --force; the words tell it from a
// name in the image ("file exists: 0:A.TXT").
Failure Host_file_exists(const std::string& path);

// Why an add failed: "no free space", "no free directory entries", or, when a damaged
// directory had less room than its counts said (read from kd as the add left it), which
// room ran out and why.
std::string Add_failure_text(kd::Add_outcome outcome, const kd::KD_state& kd);

// Wrong usage: the message, the usage text and exit status 2.
struct Usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command's arguments after its name, with its flags taken out.
struct Args {
  std::vector<std::string> operands;
  std::vector<std::string> flags;  // "--force", "--json", ...
  std::string as_name;             // the value of --as
  int disk = 0;                    // the value of --disk, 1..16; 0 without it
  int disks = 0;                   // the value of --disks, 1..16; 0 without it
  int from_disk = 0, to_disk = 0;  // the values of cp's --from-disk and --to-disk
  int floppy = 0;                  // the value of --floppy, 80 or 82; 0 without it
  std::string system;              // the value of --system: a floppy to take the system area from
  std::string disk_flag = "--disk";  // what messages call the choice of disk
  std::FILE* in = stdin;           // what "-" reads
  std::FILE* out = stdout;         // where listings, reports and "-" go
  std::FILE* err = stderr;         // where a command that goes on after a failure says so
  bool note_backups = true;        // restore says nothing of the backup it puts back
  mutable std::set<std::string> noted_backups;  // each told once
  bool Has(const std::string& flag) const;
};

// The lock a command holds on its image from before it reads it: exclusive until the
// changed image is saved, shared while it only reads; "no such image file" where none is,
// unless absent allows it (a command that makes the file). Says once on args.err when it
// waits more than a second. When an interrupted write left a backup of the image, a reader
// says so once, and a writer refuses: a later restore would undo its change.
kd::Image_lock Lock_image(const std::string& path, kd::Lock_mode mode, const Args& args,
                          kd::Absent absent = kd::Absent::Refuse);

// "IMAGE: a write was interrupted; its old content is in BACKUP (kdtool restore IMAGE puts it
// back)", for each backup of the image.
std::vector<std::string> Backup_notes(const std::string& path);

// Says a write's warning on args.err ("kdtool: warning: ..."), when there is one.
void Warn(const Args& args, const std::string& warning);

// Writes a whole new image file at path. Without --force only where no file is, decided as
// it is put in place (another program may make one meanwhile: host file exists); with
// --force replacing what is there under that file's writer lock.
void Create_image_file(const std::string& path, std::span<const uint8_t> bytes, const Args& args);

// Reads a whole image file of 1 to 16 disks or a floppy (refusing any other size), under
// the command's lock.
kd::File_bytes Load_file(const std::string& path);

// A disk, scanned into a new state.
std::unique_ptr<kd::KD_state> Scan_disk(std::span<const uint8_t> disk);

// A blank disk for new and pack: a quasi-disk, or with --floppy 80|82 a floppy of 0xE5 bytes
// whose system area --system copies from an existing floppy.
std::unique_ptr<kd::KD_state> Blank_disk(const Args& args);

// Refuses a floppy image where only a file of quasi-disks will do.
void Require_quasi_disks(const std::string& path, const kd::File_bytes& file);

// The disk a command acts on in a file of disks: --disk K, or the only one; a Usage_error
// for a K the file does not hold and for a file of several disks without --disk.
int Chosen_disk(const std::string& path, int disks, const Args& args);

// The first and last disk that ls and check go through: every disk of a file of several
// without --disk, else the one Chosen_disk gives.
std::pair<int, int> Disks_to_go_through(const std::string& path, int disks, const Args& args);

// What report makes of each disk that ls and map show (Disks_to_go_through), the file read
// under the command's shared lock: each formatted disk scanned and handed over with the JSON
// fields that go first ("\"disk\":K," in a file of several, else none); a disk never
// formatted says so. In a file of several, text goes under "disk K:" and JSON into one
// {"disks":[...]}; JSON ends with a line break.
using Disk_report = std::function<std::string(kd::KD_state& kd, const std::string& front)>;
struct Disks_text {
  std::string text;
  bool all_formatted = true;  // no disk gone through was never formatted
};
Disks_text Each_disk(const std::string& path, const Args& args, bool json,
                     const Disk_report& report);

// "disk K of FILE is not formatted; kdtool new FILE --disk K formats it", or for a floppy
// of zero bytes how to make a blank one.
Failure Not_formatted(const std::string& path, const kd::File_bytes& file, int disk);

// An image file loaded whole, and the disk of it that a command acts on.
struct Disk_image {
  std::string path;
  kd::File_bytes file;
  int disk = 1;
  std::unique_ptr<kd::KD_state> kd;  // the disk, scanned
  // For messages: the path, with " disk K" in a file of several disks.
  std::string Name() const;
};

// Loads the file at path and scans the disk that Chosen_disk gives; a Failure when that
// disk is not formatted.
Disk_image Load_disk(const std::string& path, const Args& args);

// " (the directory, files 0:A.COM, 1:B.TXT)": where the sectors are (the directory's blocks,
// the files with a data block that holds one), or "".
std::string Files_of_sectors(const kd::KD_state& kd, const std::vector<int>& sectors);

// "1 sector", "3 sectors".
std::string Count_text(size_t n, const std::string& thing);

// What a command that changes a disk must say before it rewrites a checksum table that
// was wrong when it read the disk (damage that would then no longer show), or "": call it
// right after Load_disk, before any change.
std::string Checksum_damage(const Disk_image& image);

// Writes disk as disk --disk K of the existing file at path, under its lock; refuses a disk
// that holds files unless --force.
void Replace_disk(const std::string& path, const kd::KD_state& disk, const Args& args);

// Recomputes the disk's checksum table, puts the disk back into its file and replaces the
// file with it, all or nothing; says the damage first, when there was some.
void Save_disk(Disk_image& image, const std::string& damage, const Args& args);

// The file key of a name argument "[U:]NAME[.EXT]"; for a new name only digits, Latin
// letters and dots are allowed. Without "U:" the user number is default_user.
kd::Slot Parse_name(const std::string& argument, bool new_name, uint8_t default_user = 0);

// The listed slots that a name argument names: "[U:]NAME[.EXT]" exactly, a pattern with
// "*" and "?" in NAME and EXT and "*" as U, or "#N" for listed slot N. At least one, or a
// Failure "no such file" with Extension_hint.
std::vector<int> Find_files(const kd::KD_state& kd, const std::string& argument);
// The same, none when nothing matches; a Failure only for an argument that is no name.
std::vector<int> Match_files(const kd::KD_state& kd, const std::string& argument);
// What to add to "no such file: ARGUMENT" when ARGUMENT is a pattern with a "*" in its name and
// no dot that matches nothing while ARGUMENT.* matches a file with an extension:
// " (* matches names without an extension; 3:*.* matches all)"; else "".
std::string Extension_hint(const kd::KD_state& kd, const std::string& argument);

// The name a host file gets in user area user: the 8.3 name its path gives; a Failure that
// says why when that name is blank.
kd::Slot Stored_name(const std::string& host, uint8_t user);

// Refuses, before anything is written, two host files of one command that would get one name.
void Check_distinct_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys);

// Refuses a host file that is missing or not a regular file, saying why.
void Require_host_file(const std::string& host);

// Adds the host file (or "-": args.in) to the image under key; --replace and --text as args say.
void Add_host(kd::KD_state& kd, const std::string& host, const kd::Slot& key, const Args& args);

// Says on args.err, unless --quiet, each host file whose name in the image differs from its
// own other than by upper case ("kdtool: my-file stored as 0:MYAFILE").
void Say_stored_names(const std::vector<std::string>& hosts, const std::vector<kd::Slot>& keys,
                      const Args& args);

// Hands a file of the image to write as a host file gets it: whole records, or with text
// the text up to ^Z with LF line ends. False when an extent or a record was missing; the
// bytes before it were handed over.
using Byte_sink = std::function<void(const uint8_t* bytes, size_t n)>;
bool Copy_file(kd::KD_state& kd, int slot, bool text, const Byte_sink& write);

// Copies a file of the image to the host file at path ("-": args.out), whole or up to a
// missing extent or record, safely but left to the system's cache unless --sync; false when
// one was missing.
bool Copy_to_host(kd::KD_state& kd, int slot, const std::string& path, kd::Links links,
                  const Args& args);

// Makes a folder and the folders above it that are missing; Host_error when it cannot.
void Make_folder(const std::string& path);

// The safe default host name of a listed file, in UTF-8.
std::string Host_name(const kd::KD_state& kd, int slot);

// Refuses before anything is written when two of the listed slots would give one host name.
void Check_distinct_host_names(const kd::KD_state& kd, const std::vector<int>& slots);

// Text of names: code page 1251 to UTF-8 and back (nullopt when a character has no byte).
std::string From_cp1251(const std::string& bytes);
std::optional<std::string> To_cp1251(const std::string& utf8);
// For a line of a terminal: control bytes (0x00..0x1F, 0x7F, 0x98) show as "?".
std::string Printable(const std::string& bytes);
// A JSON string of the exact text, control characters escaped.
std::string Json_string(const std::string& bytes);
// A name or extension field of a slot without its trailing blanks, as bytes.
std::string Field_bytes(const kd::Slot& slot, int first, int count);
// "NAME.EXT" as bytes, blanks inside kept: the name as stored, without its user.
std::string Name_and_ext(const kd::Slot& key);
// "U:NAME.EXT", printable, for messages.
std::string Name_text(const kd::Slot& key);

}  // namespace kdtool

namespace kdtool {

// Runs one kdtool command line; returns the exit status.
int Main(int argc, char** argv, std::FILE* out, std::FILE* err);

// The commands; each returns the exit status.
int Cmd_new(const Args& args);
int Cmd_ls(const Args& args);
int Cmd_add(const Args& args);
int Cmd_get(const Args& args);
int Cmd_rm(const Args& args);
int Cmd_ren(const Args& args);
int Cmd_check(const Args& args);
int Cmd_map(const Args& args);
int Cmd_pack(const Args& args);
int Cmd_unpack(const Args& args);
int Cmd_split(const Args& args);
int Cmd_cp(const Args& args);
int Cmd_join(const Args& args);
int Cmd_restore(const Args& args);

}  // namespace kdtool
