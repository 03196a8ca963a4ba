#pragma once

#include <QString>

// All the program relies on about the outside engine. Names are relative to
// the current directory, which the estimation run makes the engine directory.
namespace engine {

inline const QString kExecutable = QStringLiteral("biogeme.exe");
inline const QString kSummary = QStringLiteral("summary.html");
inline const QString kMarker = QStringLiteral("Quillbrook.bat");

// A regular file (or a link to one) named exactly "biogeme.exe" in the
// current directory; a directory of that name does not count.
bool isPresent();

// Files the scratch clean-up leaves in the engine directory.
bool isKeptFile(const QString &name);

// The command line as the user sees it in an error message.
QString commandLine(const QString &projectName, const QString &dataName);

// Runs the engine found by isPresent() on the project and waits for its end.
// Each name reaches the engine as one argument, whatever it holds.
// Throws "Failed to execute" when it cannot be started.
void run(const QString &projectName, const QString &dataName);

} // namespace engine
