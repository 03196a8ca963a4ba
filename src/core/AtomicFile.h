#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

enum class DirectWriteFallback { Allowed, Refused };

// Replaces fileName with bytes only once every byte is written and on the
// disk; a failure leaves the previous file as it was, byte for byte.
//
// With links followed, a link is written through (the file it leads to is
// replaced) and a device or pipe is written to without waiting (a FIFO
// without a reader cannot be created). With links refused, the entry of that
// name is replaced by a regular file, whatever it was, or not at all.
//
// With the fallback allowed and links followed, an existing regular file
// (not a link, the user's own, with no other link) in a directory that
// refuses a temporary file is written in place instead, once room for the
// whole new content is reserved.
// Throws "Unable to create file" or "Stream write error".
void writeFileAtomically(const QString &fileName, QByteArrayView bytes,
                         DirectWriteFallback fallback,
                         platform::Links links = platform::Links::Follow);

// Reads the whole of a regular file and closes it; anything else (a FIFO,
// a device, a link when links are refused) cannot be opened.
// Throws "Unable to open file".
QByteArray readWholeFile(const QString &fileName,
                         platform::Links links = platform::Links::Follow);

// Reads a file chunk by chunk, so that a large file is never held whole
// beside its copy in a text pane. The file stays open as long as this lives.
class FileChunks {
public:
    // Small enough to stay in the processor's cache between the read and
    // the copy into the pane; large enough that the calls per chunk do not
    // count.
    static constexpr qsizetype kChunkSize = 256 * 1024;

    // Only a regular file, as readWholeFile. Throws "Unable to open file".
    FileChunks(const QString &fileName, platform::Links links);

    // The file's size when opened.
    qint64 size() const { return size_; }
    // The next chunk, valid until the next call; false at the end.
    // Throws "Unable to open file" when the file cannot be read.
    bool next(QByteArrayView &chunk);

private:
    QString fileName_;
    QFile file_;
    qint64 size_ = 0;
    QByteArray buffer_;
};
