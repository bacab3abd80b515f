// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ui_fixture.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "support/image_fixture.h"

namespace {

// Plays the user in the window tests. A test queues its answers in Scripted_query, then triggers
// actions; each question is recorded and takes the next answer from its own queue. Pop leaves the
// value untouched when a queue is empty, so callers set a fallback first, and the question is
// noted as unexpected instead of waiting for someone. Used_up then tells whether questions and
// answers matched. The free functions send key, mouse and drop events and supply temporary files.
template <typename T>
bool Pop(std::deque<T>& queue, T& value) {
  if (queue.empty()) return false;
  value = queue.front();
  queue.pop_front();
  return true;
}

}  // namespace

bool Scripted_query::Ask_yes_no(const QString& text, const QString& caption, bool yes_is_default) {
  // A question whose default is No goes into both lists, so tests can check the default apart from
  // the text.
  if (!yes_is_default) asked_no_default << caption + "|" + text;
  asked << caption + "|" + text;
  bool answer = false;
  if (!Pop(yes_no, answer)) unexpected << "yes/no " + text;
  return answer;
}

QString Scripted_query::Choose_open_file(const QString& file_name, const QStringList& name_filters) {
  offered << "open|" + file_name;
  filters << name_filters;
  QString answer;
  if (!Pop(open_files, answer)) unexpected << "open dialog";
  return answer;
}

QString Scripted_query::Choose_save_file(const QString& file_name, const QStringList& name_filters) {
  offered << "save|" + file_name;
  filters << name_filters;
  QString answer;
  if (!Pop(save_files, answer)) unexpected << "save dialog";
  return answer;
}

QString Scripted_query::Choose_folder(const QString& caption) {
  offered << "folder|" + caption;
  QString answer;
  if (!Pop(folders, answer)) unexpected << "folder dialog";
  return answer;
}

Replace_answer Scripted_query::Ask_replace(const QString& text, const QString& caption) {
  asked_replace << caption + "|" + text;
  Replace_answer answer = Replace_answer::No;
  if (!Pop(replace_answers, answer)) unexpected << "replace " + text;
  return answer;
}

// The dialog is shown without an event loop of its own; the scripted function does the typing and
// clicking, and its return value is the result.
int Scripted_query::Show_modal(QDialog& dialog) {
  std::function<int(QDialog&)> run;
  if (!Pop(modals, run)) {
    unexpected << "modal " + dialog.objectName();
    // Neither of Qt's standard results, which are 0 for rejected and 1 for accepted.
    return 2;
  }
  dialog.show();
  const int result = run(dialog);
  dialog.hide();
  return result;
}

void Scripted_query::Show_error(const QString& text) { errors << text; }

// The list of URLs is copied, and last_drag takes ownership of the data object.
void Scripted_query::Drag_out(QMimeData* data) {
  dragged << data->urls();
  last_drag.reset(data);
}

// Fails both for answers nobody asked for and for questions without an answer.
bool Scripted_query::Used_up() const {
  return yes_no.empty() && open_files.empty() && save_files.empty() && folders.empty() &&
         replace_answers.empty() && modals.empty() &&
         unexpected.isEmpty();
}

Editor::Editor() { form.Set_user_query(&query); }

void Editor::Load(const std::vector<uint8_t>& image) {
  const QString path = Temp_folder() + "/load.edd";
  Write_bytes(path, image);
  // The path must be queued before the trigger, because the open dialog is answered while the
  // action runs.
  query.open_files.push_back(path);
  Action("FileOpen1")->trigger();
}

std::function<int(QDialog&)> Rename_to(const QString& text) {
  // The text is captured by value, since the function runs later, when the caller's string may be
  // gone.
  return [text](QDialog& d) {
    auto* edit = d.findChild<QLineEdit*>("FN_edit");
    edit->clear();
    // Typing key by key sends real key events, which setting the text directly would bypass.
    QTest::keyClicks(edit, text);
    auto* button = d.findChild<QPushButton*>(text.isEmpty() ? "FN_NO" : "FN_OK");
    // A disabled button ignores clicks, so -1 tells the test that the name was not accepted.
    if (!button->isEnabled()) return -1;
    QTest::mouseClick(button, Qt::LeftButton);
    return d.result();
  };
}

bool Drop_on_grid(QWidget& window, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  // Item views receive drag and drop events through their viewport, not through the table widget
  // itself.
  QWidget* viewport = window.findChild<QTableWidget*>("Tab_fn")->viewport();
  const QPointF at(20, 20);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Sent, not posted: the events only point to data, which lives on this stack frame.
  QCoreApplication::sendEvent(viewport, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  QCoreApplication::processEvents();
  return enter.isAccepted() && drop.isAccepted();
}

bool Fits(const QLabel* label) {
  // A wrapped label adapts to its width, so only the height needed at that width counts.
  if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
  const QSize needs = label->sizeHint();
  return needs.width() <= label->width() && needs.height() <= label->height();
}

QString Temp_folder() {
  static const kd::test::Temp_dir root;  // removed with its content when the tests end
  static int count = 0;
  const std::string path = root.Path(std::to_string(++count));
  std::filesystem::create_directories(path);
  return QFile::decodeName(path.c_str());
}

void Write_bytes(const QString& path, const std::vector<uint8_t>& bytes) {
  kd::test::Write_file(QFile::encodeName(path).toStdString(), bytes);
}

std::vector<uint8_t> Read_bytes(const QString& path) {
  return kd::test::Read_file(QFile::encodeName(path).toStdString());
}
