// The editor's start-up: the application, the three windows, the event loop.
#include <QApplication>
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
  if (!Display_available()) {
    std::fprintf(
        stderr,
        "kvasar: no display (DISPLAY is not set); to run without one: xvfb-run -a build/kvasar "
        "(Debian package xvfb)\n");
    return 1;
  }
  QApplication app(argc, argv);
  Editor_windows windows;
  TSDIAppForm& form = windows.form;
  form.move(form.screen()->availableGeometry().center() - form.rect().center());
  form.show();
  return app.exec();
}
