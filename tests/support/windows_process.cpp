// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/windows_process.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "kd/host_win32.h"

namespace kd::test {
namespace {

// What sh makes of a command line without pipes or expansions.
struct Command {
  std::vector<std::string> args;
  std::string in, out = ".out", err = ".err";
  bool append_out = false, append_err = false, err_to_out = false;
};

Command Parse(const std::string& line) {
  Command c;
  std::string word;
  bool in_word = false;
  std::string* target = nullptr;  // the file name a redirection waits for
  const auto end_word = [&] {
    if (!in_word) return;
    if (target)
      *target = word == "/dev/null" ? "NUL" : word, target = nullptr;
    else
      c.args.push_back(word);
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (ch == ' ' || ch == '\t' || ch == '\n') {
      end_word();
    } else if (ch == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) throw std::invalid_argument("unclosed quote: " + line);
      word += line.substr(i + 1, close - i - 1);
      in_word = true;
      i = close;
    } else if (ch == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos) ++i;
        word += line[i];
      }
      if (i == line.size()) throw std::invalid_argument("unclosed quote: " + line);
      in_word = true;
    } else if (ch == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (ch == '<' || ch == '>') {
      const bool errors = in_word && word == "2";
      if (in_word && !errors) throw std::invalid_argument("a redirection inside a word: " + line);
      word.clear();
      in_word = false;
      const bool append = ch == '>' && i + 1 < line.size() && line[i + 1] == '>';
      if (append) ++i;
      if (ch == '>' && line.compare(i + 1, 2, "&1") == 0 && errors) {
        c.err_to_out = true;
        i += 2;
        continue;
      }
      if (ch == '<')
        target = &c.in;
      else if (errors)
        target = &c.err, c.append_err = append;
      else
        target = &c.out, c.append_out = append;
    } else if (std::string("|;&$`()*?[").find(ch) != std::string::npos) {
      throw std::invalid_argument(std::string("needs a shell (") + ch + "): " + line);
    } else {
      word += ch;
      in_word = true;
    }
  }
  end_word();
  if (target) throw std::invalid_argument("a redirection without a file: " + line);
  return c;
}

// One argument as the C runtime splits it back: quoted, its quotes and the backslashes
// before them escaped.
std::string Quoted(const std::string& arg) {
  std::string q = "\"";
  size_t backslashes = 0;
  for (const char ch : arg) {
    if (ch == '\\') {
      ++backslashes;
      continue;
    }
    q.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    q += ch;
  }
  q.append(2 * backslashes, '\\');
  return q + "\"";
}

HANDLE Open(const std::filesystem::path& dir, const std::string& name, DWORD access, DWORD creation, bool append) {
  const std::wstring path = name == "NUL" ? L"NUL" : (dir / std::filesystem::path(Wide(name))).wstring();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE h = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : access,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                               creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + name + " for the child");
  return h;
}

}  // namespace

void* Start_windows_process(const std::filesystem::path& dir, const std::filesystem::path& program,
                            const std::string& shell_words, void* input) {
  const Command c = Parse(shell_words);
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const auto& arg : c.args) line += L" " + Wide(Quoted(arg));

  const HANDLE in = input ? input : Open(dir, c.in.empty() ? "NUL" : c.in, GENERIC_READ, OPEN_EXISTING, false);
  const HANDLE out = Open(dir, c.out, GENERIC_WRITE, c.append_out ? OPEN_ALWAYS : CREATE_ALWAYS, c.append_out);
  const HANDLE err = c.err_to_out ? out : Open(dir, c.err, GENERIC_WRITE, c.append_err ? OPEN_ALWAYS : CREATE_ALWAYS, c.append_err);
  // The child inherits its three handles only: one that held the test's own output would
  // keep whoever reads it waiting while the child runs.
  std::vector<HANDLE> inherited = {in, out};
  if (err != out) inherited.push_back(err);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  InitializeProcThreadAttributeList(list, 1, 0, &size);
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                            inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION child{};
  // Wine refused a start once, for no reason found since: a start is tried a few times, as
  // starting the program is not what a test is about.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                             EXTENDED_STARTUPINFO_PRESENT, nullptr, dir.wstring().c_str(),
                             &startup.StartupInfo, &child);
    if (!started) error = GetLastError();
  }
  DeleteProcThreadAttributeList(list);
  if (!input) CloseHandle(in);
  CloseHandle(out);
  if (err != out) CloseHandle(err);
  if (!started)
    throw std::runtime_error("cannot start " + program.string() + ": error " +
                             std::to_string(error));
  CloseHandle(child.hThread);
  return child.hProcess;
}

void Stop_windows_process(void* process) {
  TerminateProcess(process, 1);
  Wait_windows_process(process);
}

int Wait_windows_process(void* process) {
  WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return static_cast<int>(status);
}

}  // namespace kd::test
