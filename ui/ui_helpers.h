// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces shared by the editor's windows.
// No historical names: all ours.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <string>

#include "kd/code_pages.h"
#include "kd/kd_state.h"

class QAction;
class QPushButton;
class QWidget;

// Bytes of the image's names as a person reads them, and text typed back as bytes (a
// character without a byte becomes "?"): the core's Shown_character and Typed_byte, in code
// page 1251 or with bytes 0x60..0x7E as the KOI-7 capitals.
QString Shown_text(const std::string& bytes, kd::Code_page page);
std::string Typed_text(const QString& text, kd::Code_page page);

// A file's default host name ("GAME.COM"; "ИГРА.COM" for igra.COM with Koi7), and
// "3:GAME.COM", its user area and name as kdtool names it.
QString Host_name(const kd::Slot& key, kd::Code_page page);
QString Name_with_user(const kd::Slot& key, kd::Code_page page);

// A path as the host's file calls take it.
std::string Local(const QString& path);
// The part of a path after its last "/", searched back to its second character; when there
// is none, the whole path or nothing.
QString After_last_slash(const QString& path, bool whole_if_none);

// Every character a directory name can show: the printable ones of code page 1251, KOI-7's
// capitals among them.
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
