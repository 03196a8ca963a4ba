#pragma once

#include <QByteArray>
#include <QString>

// The checksum a run's record keeps of its data file, so that two runs can
// be told to have read the same data without keeping the data. XXH3-128:
// data files run to hundreds of megabytes and every ESTIMATE takes it, where
// SHA-256 (2.2 s for 200 MB here) would cost more than the rest of the run.
// As written in the record: the algorithm's name, a blank, the hexadecimal.

// Empty when the file cannot be read.
QByteArray dataFileChecksum(const QString &fileName);
