#pragma once

#include <QString>

// The program's name and version as its windows show them; the version is
// the one typed in the top CMakeLists.txt.
QString versionTitle();      // "Quillbrook v. " and the version
QString mainWindowCaption(); // versionTitle() and " - GUI for Biogeme"
