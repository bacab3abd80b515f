// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's cpmtools as the peer that reads and writes Vector-06C floppies through a disk
// definition of their own: fsck.cpm and cpmcp, run in a test's folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kd::test {

// The disk definition that cpmtools read a floppy of so many cylinders with (a diskdefs entry).
inline std::string Disk_definition(int cylinders) {
  return "diskdef vector06c-" + std::to_string(cylinders) + "\n  seclen 1024\n  tracks " +
         std::to_string(2 * cylinders) +
         "\n  sectrk 5\n  blocksize 2048\n  maxdir 128\n  skew 0\n  boottrk 8\n  os 2.2\nend\n";
}

// cpmtools in folder: both floppies' definitions as its diskdefs, which they read there.
class Cpm_peer {
 public:
  explicit Cpm_peer(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::ofstream(folder_ / "diskdefs") << Disk_definition(80) << Disk_definition(82);
  }
  // Runs a cpmtools command line in the folder; its exit status, its output in Output().
  int Run(const std::string& command) {
    const std::filesystem::path log = folder_ / ".peer";
    const std::string line = "cd '" + folder_.string() + "' && " + command + " >.peer 2>&1";
    const int status = std::system(line.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    output_ = text.str();
    std::filesystem::remove(log);
    return status;
  }
  // Whether fsck.cpm finds the floppy image (a name in the folder) sound, without a warning.
  bool Finds_sound(const std::string& image, int cylinders) {
    return Run("fsck.cpm -n -f vector06c-" + std::to_string(cylinders) + " " + image) == 0 &&
           output_.find("Error") == std::string::npos && output_.find("Warning") == std::string::npos;
  }
  const std::string& Output() const { return output_; }

 private:
  std::filesystem::path folder_;
  std::string output_;
};

}  // namespace kd::test
