#pragma once

#include <QString>

// Writes an estimation data file of at least `bytes` bytes: a header line of
// 28 column names, then rows of 28 tab-separated numbers, CR LF after every
// line. The same size always gives the same file.
enum class Rows { Many, One, OneWithoutHeader };
void writeDataFile(const QString &fileName, qint64 bytes, Rows rows = Rows::Many);
// With Rows::One the numbers after the header all stand on one line, as in a
// file whose line breaks were lost; with Rows::OneWithoutHeader that line is
// the file's first and only one.
