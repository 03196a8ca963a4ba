#pragma once

#include "project/FileChooser.h"

class QWidget;

// The main window's OpenDialog and SaveDialog over Qt's widget-based file
// dialog, the same on every platform: no overwrite question, no check that
// the file exists, no extension added.
FileChooser::Answer qtFileDialog(QWidget *parent);
