#pragma once

#include "project/EngineNames.h"

#include <QString>

// All the program relies on about the outside engine. Names are relative to
// the current directory, which the estimation run makes the engine directory.
namespace engineDir {

// A regular file (or a link to one) named "biogeme.exe" in the current
// directory; a directory of that name does not count.
bool isPresent();

// The command line as the user sees it in an error message.
QString commandLine(const QString &projectName, const QString &dataName);

// The log file of the run: ProjectName + ".log", or when the engine wrote
// none, the log of engines that write "__biogeme.log" instead (Biogeme
// from 2.6 on).
QString logFile(const QString &projectName);

} // namespace engineDir
