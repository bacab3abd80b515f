// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_up.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QProxyStyle>

namespace {

// The usage line names the program as it is installed, however it was started.
QString Help_text(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  return text.replace(0, text.indexOf('\n'), "Usage: kvasar [options] [IMAGE]");
}

}  // namespace

Command_line Parse_command_line(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Editor for Vector-06C quasi-disk images (.EDD files).");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument("IMAGE", "An image to open at start.", "[IMAGE]");
  Command_line line;
  if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
    line.action = Command_line::Action::Wrong;
    const QString error = parser.errorText().isEmpty() ? "one image at most" : parser.errorText();
    line.text = "kvasar: " + error + "\n" + Help_text(parser);
  } else if (parser.isSet(help)) {
    line.action = Command_line::Action::Help;
    line.text = Help_text(parser);
  } else if (parser.isSet(version)) {
    line.action = Command_line::Action::Version;
    line.text = "kvasar " KVASAR_VERSION "\n";
  } else if (!parser.positionalArguments().isEmpty()) {
    // Absolute, so that the caption and the status can name the file as Open does.
    line.image = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
  }
  return line;
}

namespace {

class Style_without_overflow_arrows : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap picture, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (picture == SP_ToolBarHorizontalExtensionButton ||
        picture == SP_ToolBarVerticalExtensionButton)
      return {};
    return QProxyStyle::standardIcon(picture, option, widget);
  }
};

}  // namespace

void Set_style(QApplication& app) { app.setStyle(new Style_without_overflow_arrows); }

void Start_up(Editor_windows& windows, const Command_line& line) {
  if (!line.image.isEmpty()) windows.form.Open_from_command_line(line.image);
}
