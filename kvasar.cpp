// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's start-up: the command line, the application, the three windows, the event
// loop.
#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "ui/start_up.h"

namespace {

// Without a display Qt would stop with a long toolkit message; say it plainly instead.
bool Display_available() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const Command_line line = Parse_command_line(arguments);
  if (line.action != Command_line::Action::Run) {
    const bool wrong = line.action == Command_line::Action::Wrong;
    std::fputs(line.text.toLocal8Bit().constData(), wrong ? stderr : stdout);
    return wrong ? 2 : 0;
  }
  if (!Display_available()) {
    std::fprintf(stderr,
                 "kvasar: no display (DISPLAY is not set); to run without one: xvfb-run -a %s "
                 "(Debian package xvfb)\n",
                 argv[0]);
    return 1;
  }
  QApplication app(argc, argv);
  Set_style(app);
  Set_language(app, Window_language(line.language, QLocale::system().uiLanguages()));
  Editor_windows windows;
  TSDIAppForm& form = windows.form;
  form.move(form.screen()->availableGeometry().center() - form.rect().center());
  form.show();
  Start_up(windows, line);
  return app.exec();
}
