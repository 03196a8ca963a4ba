#pragma once

#include <QString>

class QFile;
class QFileDevice;

// File operations below Qt, where its own file classes would block on a
// FIFO, follow a link, truncate too early or pass over a failed sync.
namespace platform {

enum class Links { Follow, Refuse };

// Opens file (unbuffered) on a regular file for reading without ever
// waiting: a FIFO, socket, device or directory gives false, as does a link
// when links are refused.
bool openRegularFileForReading(QFile &file, const QString &fileName, Links links);

// Opens file (unbuffered) on an existing regular file for writing in place:
// not truncated, no link followed, no waiting on a FIFO. A file with other
// (hard) links, or one this user does not own, is refused: writing it in
// place would change a file elsewhere, or one that is not the user's.
bool openRegularFileForOverwriting(QFile &file, const QString &fileName);

// Opens file (unbuffered) on an existing device or pipe for writing, never
// waiting: a FIFO without a reader fails at once, and a write that the
// other end cannot take now fails rather than waits.
bool openDeviceForWriting(QFile &file, const QString &fileName);

// Makes sure the first size bytes of the file have room on the disk, so
// that writing them cannot run out of space. On failure the file is left as
// it was.
bool reserveFileSpace(QFileDevice &file, qint64 size);

// Flushes the file's data to the disk; false when the system reports an
// error.
bool syncFile(QFileDevice &file);

// Renames from to to, replacing whatever entry to names: a link itself is
// replaced, never its target.
bool replaceEntry(const QString &from, const QString &to);

} // namespace platform
