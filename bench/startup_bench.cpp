// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's whole start-up as a process (libraries, windows, the first paint) against a
// Qt main window of its size that shows one line of text (the floor of any window that draws
// text) and against a bare one, offscreen: each program is started, left until it has been
// idle for a while, and killed; its CPU time and peak memory come from the kernel. A third
// floor shows that line in two faces, the proportional one and the one-width one, as any
// editor with a one-width grid must load both; a fourth shows the kinds of controls the
// editor has, empty, so that the editor's own cost beyond them can be told from Qt's.
//
// The programs run side by side, round after round (text window, editor, bare window, two
// faces, controls), and the figures are the medians of each round's ratios, so that all see
// the same machine. Each round is run under two sets of fonts, through fontconfig rules of
// the system with only these folders: the fonts a Debian desktop installs (fonts-dejavu-core,
// fonts-noto-core, fonts-noto-mono, fonts-urw-base35; scripts/deps installs them) and
// fonts-dejavu-core alone.
//
// Usage: startup_bench KVASAR BARE_WINDOW [rounds]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// User and system time of a running process in clock ticks, from /proc.
long Ticks_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

struct Run {
  double cpu_ms;
  double peak_mib;
};

struct Font_set {
  const char* name;
  fs::path config;  // a fontconfig file; its cache lives beside it
};

// Starts the program, waits until its CPU time has not moved for half a second, kills it.
Run Start_once(const char* program, const char* argument, const Font_set& fonts) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("FONTCONFIG_FILE", fonts.config.c_str(), 1);
    setenv("XDG_CACHE_HOME", fonts.config.parent_path().c_str(), 1);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    execl(program, program, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  long last = -1;
  int still = 0;
  while (still < 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long now = Ticks_of(pid);
    still = now == last ? still + 1 : 0;
    last = now;
  }
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

// A fontconfig file in its own folder: the system's rules, only the given font folders.
Font_set Make_font_set(const char* name, const fs::path& folder, const std::vector<fs::path>& font_dirs) {
  fs::create_directories(folder);
  std::ofstream config(folder / "fonts.conf");
  config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n";
  for (const fs::path& dir : font_dirs) config << "  <dir>" << dir.string() << "</dir>\n";
  config << "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n";
  return {name, folder / "fonts.conf"};
}

// fonts-dejavu-core's files alone (fonts-dejavu-extra shares their folder).
fs::path Dejavu_core(const fs::path& folder) {
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
  fs::create_directories(folder);
  for (const char* face : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono", "DejaVuSansMono-Bold",
                           "DejaVuSerif", "DejaVuSerif-Bold"})
    if (fs::exists(dejavu / (std::string(face) + ".ttf")))
      fs::create_symlink(dejavu / (std::string(face) + ".ttf"), folder / (std::string(face) + ".ttf"));
  return folder;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One program's figures against another's, round by round.
struct Ratios {
  std::vector<double> cpu, peak;
  void Add(const Run& program, const Run& floor) {
    cpu.push_back(program.cpu_ms / floor.cpu_ms);
    peak.push_back(program.peak_mib / floor.peak_mib);
  }
  void Print(const char* what, const char* how) const {
    std::printf("  %s CPU %.2f, peak memory %.2f%s\n", what, Median(cpu), Median(peak), how);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench KVASAR BARE_WINDOW [rounds]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 30;
  char folder_template[] = "/tmp/startup_bench.XXXXXX";
  const fs::path work = mkdtemp(folder_template);
  const Font_set font_sets[] = {
      Make_font_set("desktop (DejaVu, Noto, URW base35)", work / "desktop",
                    {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto",
                     "/usr/share/fonts/opentype/urw-base35"}),
      Make_font_set("fonts-dejavu-core alone", work / "dejavu", {Dejavu_core(work / "dejavu-core")}),
  };
  const struct {
    const char* name;
    const char* program;
    const char* argument;
  } programs[] = {{"window with text", argv[2], "text"}, {"kvasar", argv[1], nullptr},
                  {"bare window", argv[2], nullptr}, {"two faces", argv[2], "two-faces"},
                  {"controls", argv[2], "controls"}};
  constexpr int Programs = std::size(programs);
  for (const Font_set& fonts : font_sets) {
    for (const auto& p : programs) Start_once(p.program, p.argument, fonts);  // fills the font cache
    std::vector<double> cpu[Programs], peak[Programs];
    Ratios kvasar_to_text, kvasar_to_bare, two_faces_to_text, controls_to_text, kvasar_to_controls;
    for (int i = 0; i < rounds; ++i) {
      Run run[Programs];
      for (int p = 0; p < Programs; ++p) {
        run[p] = Start_once(programs[p].program, programs[p].argument, fonts);
        cpu[p].push_back(run[p].cpu_ms);
        peak[p].push_back(run[p].peak_mib);
      }
      kvasar_to_text.Add(run[1], run[0]);
      kvasar_to_bare.Add(run[1], run[2]);
      two_faces_to_text.Add(run[3], run[0]);
      controls_to_text.Add(run[4], run[0]);
      kvasar_to_controls.Add(run[1], run[4]);
    }
    std::printf("fonts: %s\n", fonts.name);
    for (int p = 0; p < Programs; ++p)
      std::printf("  %-17s CPU %6.1f ms  peak %5.1f MiB  (medians of %d runs)\n", programs[p].name,
                  Median(cpu[p]), Median(peak[p]), rounds);
    kvasar_to_text.Print("kvasar / window with text:   ", " (medians of the rounds' ratios)");
    kvasar_to_bare.Print("kvasar / bare window:        ", "");
    two_faces_to_text.Print("two faces / window with text:", "");
    controls_to_text.Print("controls / window with text: ", "");
    kvasar_to_controls.Print("kvasar / controls:           ", "");
  }
  fs::remove_all(work);
  return 0;
}
