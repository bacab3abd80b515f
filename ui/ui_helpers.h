// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces shared by the editor's windows.
// No historical names: all ours.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <string>

#include "kd/kd_state.h"

class QAction;
class QPushButton;
class QWidget;

// Code page 1251 bytes of the image to text and back (a character it lacks becomes "?").
QString From_cp1251(const std::string& bytes);
std::string To_cp1251(const QString& text);

// A file's default host name ("GAME.COM"), and "3:GAME.COM", its user area and name as
// kdtool names it.
QString Host_name(const kd::Slot& key);
QString Name_with_user(const kd::Slot& key);

// A path as the host's file calls take it.
std::string Local(const QString& path);
// The part of a path after its last "/", searched back to its second character; when there
// is none, the whole path or nothing.
QString After_last_slash(const QString& path, bool whole_if_none);

// Every character a directory name can show: the printable ones of code page 1251.
QString Cp1251_printable();

// The 13-pixel font of directory names. fontconfig does not mark every font of one width
// as fixed pitch (Noto Sans Mono), and a fixed-pitch font may lack Cyrillic, so the
// system's fixed font is taken when every name character has one advance width in it,
// else the first of Debian's monospaced fonts that has.
QFont Name_font();

// A hint "short|long": the short part is the tool tip, the long part the status tip;
// a hint without a bar serves as both.
void Set_hint(QWidget* widget, const QString& hint);
void Set_hint(QAction* action, const QString& hint);

// One of the editor's pictures (ui/pictures/NAME.bmp), read by Qt's built-in BMP reader
// alone: guessing the format would load every image-format plugin at start-up.
QPixmap Picture(const QString& name);

// Enter presses the focused push button, as Space does: the desktop the editor imitates
// works so, Qt's main windows do not.
void Press_with_enter(QPushButton* button);

// Whether the button's text in the font fits the room its style gives it, 4 pixels clear of
// each edge.
bool Text_fits(const QPushButton* button, const QFont& font);

// Fits every text of the window that the font in use cannot show whole. A label keeps its
// position and grows as wide as its text needs up to its parent's margin, then taller down
// to the control below it; a label's text that still does not fit, and a push button's that
// does not fit the button, get a smaller font, down to 9 pixels.
void Fit_texts(QWidget* window);
