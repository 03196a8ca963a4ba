#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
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

// Reads a file chunk by chunk, so that a large file is never held whole
// beside its copy in a text pane. The file stays open as long as this lives.
class FileChunks {
public:
    // Small enough to stay in the processor's cache between the read and
    // the copy into the pane; large enough that the calls per chunk do not
    // count.
    static constexpr qsizetype kChunkSize = 256 * 1024;

    // Throws "Unable to open file".
    explicit FileChunks(const QString &fileName);

    // The file's size when opened; 0 for a device or pipe.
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
