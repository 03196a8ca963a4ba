#pragma once

#include <QString>

// "Compiled on " with the compiler and Qt version this program was built
// with, e.g. "Compiled on GCC 12.2.0 with Qt 6.4.2".
QString buildLine();
