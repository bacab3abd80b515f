// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_up.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

namespace {

// The usage line names the program as it is installed, however it was started.
QString Help_text(const QCommandLineParser& parser) {
  // Only the first line, up to the first line break, is replaced; the description and the option
  // list stay as Qt wrote them.
  QString text = parser.helpText();
  return text.replace(0, text.indexOf('\n'), "Usage: kvasar [options] [IMAGE...]");
}

}  // namespace

Command_line Parse_command_line(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Editor for Vector-06C disk images: quasi-disks (.EDD), files of several quasi-disks\n"
      "as emulators keep them (ramDisks.bin), and floppies (.FDD, .MST).");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
  const QCommandLineOption language("language", "The window's language: en or ru (default: the system's).",
                                    "en|ru");
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(language);
  parser.addPositionalArgument("IMAGE", "Images to open at start (.edd, .fdd or .mst, a file of several disks), each in a window of its own.", "[IMAGE...]");
  Command_line line;
  const bool parsed = parser.parse(arguments);
  const bool known_language = !parser.isSet(language) || parser.value(language) == "en" ||
                              parser.value(language) == "ru";
  if (!parsed || !known_language) {
    line.action = Command_line::Action::Wrong;
    const QString error = !parser.errorText().isEmpty() ? parser.errorText() : "--language takes en or ru";
    line.text = "kvasar: " + error + "\n" + Help_text(parser);
  } else if (parser.isSet(help)) {
    line.action = Command_line::Action::Help;
    line.text = Help_text(parser);
  } else if (parser.isSet(version)) {
    line.action = Command_line::Action::Version;
    line.text = "kvasar " KVASAR_VERSION "\n";
  } else {
    line.language = parser.value(language);
    // Absolute, so that the caption and the status can name the file as Open does.
    for (const QString& image : parser.positionalArguments())
      line.images << QFileInfo(image).absoluteFilePath();
  }
  return line;
}

namespace {

class Style_without_overflow_arrows : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap picture, const QStyleOption* option,
                     const QWidget* widget) const override {
    // Both orientations get an empty icon; other pictures still come from the underlying style.
    if (picture == SP_ToolBarHorizontalExtensionButton ||
        picture == SP_ToolBarVerticalExtensionButton)
      return {};
    return QProxyStyle::standardIcon(picture, option, widget);
  }
};

}  // namespace

// The application takes ownership of the style. Made without a base style, the proxy wraps the
// default one.
void Set_style(QApplication& app) { app.setStyle(new Style_without_overflow_arrows); }

// Only the first preferred language counts: "en-GB" first gives "en", while "de-DE" followed by
// "en-US" gives "ru". asked is returned unchecked, since Parse_command_line lets only en and ru
// through.
QString Window_language(const QString& asked, const QStringList& ui_languages) {
  if (!asked.isEmpty()) return asked;
  const bool english = !ui_languages.isEmpty() && ui_languages.first().startsWith("en");
  return english ? "en" : "ru";
}

void Set_language(QApplication& app, const QString& language) {
  // Resources in a static library are not registered by themselves; without this line the ":/i18n"
  // path might not be found.
  Q_INIT_RESOURCE(translations);  // the translation lives in this static library
  auto* translator = new QTranslator(&app);
  const bool loaded = language == "en"
                          ? translator->load(":/i18n/kvasar_en.qm")
                          : translator->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  // A failed load is no error: the texts stay in their source language, and the application still
  // owns the translator.
  if (loaded) app.installTranslator(translator);  // Qt's dialogs need none in English
}

void Start_up(Editor_windows& windows, const Command_line& line) {
  // window follows the newest window, so each further one is opened from the one before it. With
  // no images the first window is left as it is.
  TSDIAppForm* window = &windows.form;
  for (qsizetype i = 0; i < line.images.size(); ++i) {
    if (i > 0) window = window->Open_new_window();
    window->Open_from_command_line(line.images[i]);
  }
}
