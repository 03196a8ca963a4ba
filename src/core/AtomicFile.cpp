#include "AtomicFile.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

void writeAll(QFileDevice &file, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            throw AppError::streamWriteError();
        data += written;
        left -= written;
    }
}

// A device or pipe cannot be replaced by a renamed temporary file (and must
// not be: the rename would put a plain file in its place); it is written to.
void writeToDevice(const QString &fileName, QByteArrayView bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw AppError::unableToCreateFile(fileName);
    writeAll(file, bytes);
}

bool isDevice(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && !info.isFile() && !info.isDir();
}

} // namespace

void writeFileAtomically(const QString &fileName, QByteArrayView bytes,
                         DirectWriteFallback fallback)
{
    if (isDevice(fileName)) {
        writeToDevice(fileName, bytes);
        return;
    }

    QSaveFile file(fileName);
    file.setDirectWriteFallback(fallback == DirectWriteFallback::Allowed);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::unableToCreateFile(fileName);

    // QSaveFile::close() must never be called: commit() or the destructor
    // (which cancels) end the write.
    // An exception from writeAll destroys the QSaveFile, which discards the
    // temporary file and leaves the target untouched.
    writeAll(file, bytes);
    if (!file.commit()) {
        if (file.error() == QFileDevice::RenameError)
            throw AppError::unableToCreateFile(fileName);
        throw AppError::streamWriteError();
    }
}

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::unableToOpenFile(fileName);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError::unableToOpenFile(fileName);
    return bytes;
}

FileChunks::FileChunks(const QString &fileName) : fileName_(fileName), file_(fileName)
{
    // Unbuffered: each chunk is read straight into buffer_.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppError::unableToOpenFile(fileName_);
    size_ = file_.size();
}

bool FileChunks::next(QByteArrayView &chunk)
{
    if (buffer_.size() != kChunkSize)
        buffer_.resize(kChunkSize);
    const qint64 read = file_.read(buffer_.data(), kChunkSize);
    if (read < 0)
        throw AppError::unableToOpenFile(fileName_);
    chunk = QByteArrayView(buffer_.constData(), read);
    return read > 0;
}
