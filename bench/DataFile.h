#pragma once

#include <QString>

// Writes an estimation data file of at least `bytes` bytes: a header line of
// 28 column names, then rows of 28 tab-separated numbers, CR LF after every
// line. The same size always gives the same file.
void writeDataFile(const QString &fileName, qint64 bytes);
