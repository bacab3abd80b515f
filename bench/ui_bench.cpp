// SPDX-License-Identifier: GPL-3.0-or-later
// Editor benchmarks, offscreen: start-up to the shown main window (against a bare
// QMainWindow of the same size) and Open of an image with its 1,024 progress steps.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include "kd/kd_state.h"
#include "ui/start_up.h"

namespace {

// Answers every open dialog with one path and every question with Yes.
class Fixed_answers : public User_query {
 public:
  explicit Fixed_answers(QString path) : path_(std::move(path)) {}
  bool Ask_yes_no(const QString&, const QString&, bool) override { return true; }
  QString Choose_open_file(const QString&, const QStringList&) override { return path_; }
  QString Choose_save_file(const QString&, const QStringList&) override { return path_; }
  QString Choose_folder(const QString&) override { return {}; }
  Replace_answer Ask_replace(const QString&, const QString&) override { return Replace_answer::Yes; }
  int Show_modal(QDialog&) override { return 2; }
  void Show_error(const QString&) override {}
  void Drag_out(QMimeData*) override {}

 private:
  QString path_;
};

// Construction, showing, one pass over the pending events and destruction of the windows all fall
// inside the timed loop, so a round covers the windows' whole life, not just their creation.
void BM_Start_up(benchmark::State& state) {
  for (auto _ : state) {
    Editor_windows windows;
    windows.form.show();
    // show() leaves work queued for the event loop, and no loop runs here, so the queue is handled
    // by hand to get that work into the measured time.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_Start_up)->Unit(benchmark::kMillisecond);

void BM_Bare_main_window(benchmark::State& state) {
  for (auto _ : state) {
    QMainWindow window;
    window.setFixedSize(782, 446);
    window.show();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_Bare_main_window)->Unit(benchmark::kMillisecond);

// The image is written once, before timing starts, and the same form opens it again in each round.
// The canned answers supply its path, so no dialog waits for a person.
void BM_Open(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/image.edd";
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray(kd::Image_size, '\xE5'));
  // Closing flushes QFile's buffer, so the form finds the full image on disk.
  file.close();
  TSDIAppForm form;
  Fixed_answers answers(path);
  form.Set_user_query(&answers);
  form.show();
  for (auto _ : state) form.FileOpen1Execute();
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
  // before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
