#pragma once

#include <QString>

// The program's name and version as its windows show them.
QString versionTitle();      // "Quillbrook v. 0.4.1"
QString mainWindowCaption(); // "Quillbrook v. 0.4.1 - GUI for Biogeme"
