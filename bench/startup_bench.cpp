// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's whole start-up as a process (libraries, windows, the first paint) against a
// bare Qt main window's, offscreen: each program is started, left until it has been idle
// for a while, and killed; its CPU time comes from the kernel's accounting.
// Usage: startup_bench KVASAR BARE_WINDOW [runs]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
  long peak_kib;
};

// Starts the program, waits until its CPU time has not moved for half a second, kills it.
Run Start_once(const char* program, const char* argument) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
  return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench KVASAR BARE_WINDOW [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 30;
  const struct {
    const char* name;
    const char* program;
    const char* argument;
  } programs[] = {{"kvasar", argv[1], nullptr},
                  {"bare window", argv[2], nullptr},
                  {"bare + text", argv[2], "text"}};
  std::vector<double> cpu[3], peak[3];
  for (int i = 0; i < runs; ++i)
    for (int p = 0; p < 3; ++p) {  // side by side, so all see the same machine
      const Run run = Start_once(programs[p].program, programs[p].argument);
      cpu[p].push_back(run.cpu_ms);
      peak[p].push_back(run.peak_kib / 1024.0);
    }
  for (int p = 0; p < 3; ++p)
    std::printf("%-12s CPU %6.1f ms  peak %5.1f MiB  (medians of %d runs)\n", programs[p].name,
                Median(cpu[p]), Median(peak[p]), runs);
  std::printf("kvasar / bare window: %.2f; kvasar / bare window with text: %.2f\n",
              Median(cpu[0]) / Median(cpu[1]), Median(cpu[0]) / Median(cpu[2]));
  return 0;
}
