// The editor's start-up: what its command line asks for, and its three windows made as
// start-up makes them (the main window first, then the About box and the rename dialog).
#pragma once

#include <QStringList>

#include "ui/ABOUT.h"
#include "ui/SDIMAIN.h"
#include "ui/form_ren.h"

struct Editor_windows {
  Editor_windows() { form.Attach_dialogs(&about_box, &form1); }
  TSDIAppForm form;
  TAboutBox about_box{&form};
  TForm1 form1{form.State(), &form};
};

// "kvasar [IMAGE]", "--help", "--version". Needs no display and no application object.
struct Command_line {
  enum class Action { Run, Help, Version, Wrong } action = Action::Run;
  QString image;  // to open at start, or empty
  QString text;   // what Help, Version or Wrong print
};
Command_line Parse_command_line(const QStringList& arguments);

// Opens the image the command line names, as Open opens the file its dialog chose.
void Start_up(Editor_windows& windows, const Command_line& line);
