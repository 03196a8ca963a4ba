#pragma once

#include <QString>

// DataName and ProjectName come from a hand-editable settings file and are
// joined to the project and the engine directories. Before anything is
// written under such a name it must be a plain file name: not empty, not "."
// or "..", no directory separator of any platform, no NUL, and not a file the
// engine directory's clean-up keeps. Names taken from a chosen file are
// plain already. Throws AppError naming the key and the value.
void requirePlainFileName(const QString &key, const QString &value);

// The data file is written into the same directories as the project's own
// files and the engine's outputs: a DataName that is one of them ("model.rep"
// beside ProjectName "model") would be overwritten by it. Names compare by the
// platform's rule of letter case. Throws AppError naming DataName.
void requireDataNameApart(const QString &dataName, const QString &projectName);
