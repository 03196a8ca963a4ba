#pragma once

#include <QByteArrayView>
#include <QString>

enum class DirectWriteFallback { Allowed, Refused };

// Replaces fileName with bytes only once every byte is written; a failure
// leaves the previous file as it was. With the fallback allowed, a file in a
// directory that refuses a temporary file is written in place instead.
// Throws "Unable to create file" or "Stream write error".
void writeFileAtomically(const QString &fileName, QByteArrayView bytes,
                         DirectWriteFallback fallback);

// Reads the whole file and closes it. Throws "Unable to open file".
QByteArray readWholeFile(const QString &fileName);
