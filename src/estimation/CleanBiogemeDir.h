#pragma once

#include <QStringList>

// Empties the engine directory Init.BiogemePath of every file but the
// engine's executables, "summary.html" and "Quillbrook.bat". Directories stay,
// a link goes (never its target), and a file that is read-only for its
// owner or cannot be removed stays. So do the files named in spared (by
// the platform's rule of letter case).
void CleanBiogemeDir(const QStringList &spared = {});
