// The editor's three windows, made as start-up makes them: the main window first, then the
// About box and the rename dialog that it shows.
#pragma once

#include "ui/ABOUT.h"
#include "ui/SDIMAIN.h"
#include "ui/form_ren.h"

struct Editor_windows {
  Editor_windows() { form.Attach_dialogs(&about_box, &form1); }
  TSDIAppForm form;
  TAboutBox about_box{&form};
  TForm1 form1{form.State(), &form};
};
