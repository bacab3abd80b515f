// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces shared by the editor's windows.
// No historical names: all ours.
#pragma once

#include <QPixmap>
#include <QString>
#include <string>

class QAction;
class QPushButton;
class QWidget;

// Code page 1251 bytes of the image to text and back (a character it lacks becomes "?").
QString From_cp1251(const std::string& bytes);
std::string To_cp1251(const QString& text);

// A hint "short|long": the short part is the tool tip, the long part the status tip;
// a hint without a bar serves as both.
void Set_hint(QWidget* widget, const QString& hint);
void Set_hint(QAction* action, const QString& hint);

// One of the editor's pictures (ui/pictures/NAME.png), read by Qt's built-in PNG reader
// alone: guessing the format would load every image-format plugin at start-up.
QPixmap Picture(const QString& name);

// Enter presses the focused push button, as Space does: the desktop the editor imitates
// works so, Qt's main windows do not.
void Press_with_enter(QPushButton* button);

// Widens every label of the window whose text the font in use cannot show whole, keeping
// its position; a word-wrapped label is widened up to its parent's margin, then made taller
// down to the control below it.
void Widen_cut_labels(QWidget* window);
