// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's start-up: what its command line asks for, and its windows as start-up makes
// them (the first main window; the About box and the rename dialog follow when first shown,
// and a main window for each further image of the command line).
// No historical names: all ours.
#pragma once

#include <QApplication>
#include <QStringList>

#include "ui/SDIMAIN.h"

struct Editor_windows {
  TSDIAppForm form;
};

// "kvasar [--language en|ru] [IMAGE...]", "--help", "--version". Needs no display and no
// application object.
struct Command_line {
  enum class Action { Run, Help, Version, Wrong } action = Action::Run;
  QStringList images;  // to open at start, one window each
  QString language;  // "en", "ru", or empty: the system's
  QString text;   // what Help, Version or Wrong print
};
Command_line Parse_command_line(const QStringList& arguments);

// The application's style: the platform's own, without the one picture whose format Qt
// guesses at start-up (the menu bar's overflow arrow, never shown in this fixed window):
// guessing loads every image-format plugin and libjpeg.
void Set_style(QApplication& app);

// The window's language: the one asked for, else English when the user's preferred UI
// language is English and Russian otherwise (the C and POSIX locales included).
QString Window_language(const QString& asked, const QStringList& ui_languages);

// Installs the translations of the window and of Qt's own dialogs for language ("en" or
// "ru"); call it before the windows are made. Russian is the windows' own text.
void Set_language(QApplication& app, const QString& language);

// Opens the images the command line names, as Open opens the file its dialog chose: the
// first in the first window, each other one in a new window.
void Start_up(Editor_windows& windows, const Command_line& line);
