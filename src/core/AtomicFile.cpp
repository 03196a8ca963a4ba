#include "AtomicFile.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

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

// A write that only reached a buffer has not succeeded: the bytes must be
// with the system, and on the disk, before the file may replace another.
void finishWriting(QFileDevice &file)
{
    if (!file.flush() || !platform::syncFile(file))
        throw AppError::streamWriteError();
}

// A device or pipe cannot be replaced by a renamed temporary file (and must
// not be: the rename would put a plain file in its place); it is written to,
// never waiting for a reader.
void writeToDevice(const QString &fileName, QByteArrayView bytes)
{
    QFile file;
    if (!platform::openDeviceForWriting(file, fileName))
        throw AppError::unableToCreateFile(fileName);
    writeAll(file, bytes);
}

bool isDevice(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && !info.isFile() && !info.isDir();
}

// For a file whose directory refuses a temporary file. The room for the new
// content is reserved first, so that a full disk fails before a byte of the
// old content is overwritten.
void overwriteInPlace(const QString &fileName, QByteArrayView bytes)
{
    QFile file;
    if (!platform::openRegularFileForOverwriting(file, fileName))
        throw AppError::unableToCreateFile(fileName);
    if (!platform::reserveFileSpace(file, bytes.size()))
        throw AppError::streamWriteError();
    writeAll(file, bytes);
    if (!file.resize(bytes.size()))
        throw AppError::streamWriteError();
    finishWriting(file);
}

// Where no temporary file can be made: an existing regular file may be written in place.
void overwriteInPlaceOrRefuse(const QString &fileName, QByteArrayView bytes, DirectWriteFallback fallback)
{
    const QFileInfo info(fileName);
    if (fallback != DirectWriteFallback::Allowed || !info.isFile() || info.isSymLink())
        throw AppError::unableToCreateFile(fileName);
    overwriteInPlace(fileName, bytes);
}

// Follows a link, as a document the user names is the file it leads to.
void replaceFile(const QString &fileName, QByteArrayView bytes, DirectWriteFallback fallback)
{
    if (isDevice(fileName)) {
        writeToDevice(fileName, bytes);
        return;
    }

    // Qt's own fallback would truncate the file before writing it.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        overwriteInPlaceOrRefuse(fileName, bytes, fallback);
        return;
    }

    // QSaveFile::close() must never be called: commit() or the destructor
    // (which cancels) end the write.
    // An exception destroys the QSaveFile, which discards the temporary file
    // and leaves the target untouched.
    writeAll(file, bytes);
    finishWriting(file);
    if (!file.commit()) {
        if (file.error() == QFileDevice::RenameError)
            throw AppError::unableToCreateFile(fileName);
        throw AppError::streamWriteError();
    }
}

// Never through a link, nor in place: the temporary file is renamed over
// the entry itself, as a file written in place may be another's too.
void replaceEntry(const QString &fileName, QByteArrayView bytes)
{
    const QFileInfo info(fileName);
    // Ends in ".tmp", so that one left behind is never taken for an
    // executable the clean-up keeps.
    QTemporaryFile file(info.dir().filePath(info.fileName() + QStringLiteral(".XXXXXX.tmp")));
    if (!file.open())
        throw AppError::unableToCreateFile(fileName);
    writeAll(file, bytes);
    finishWriting(file);
    file.close();
    if (!platform::replaceEntry(file.fileName(), fileName))
        throw AppError::unableToCreateFile(fileName);
    file.setAutoRemove(false);
}

} // namespace

void writeFileAtomically(const QString &fileName, QByteArrayView bytes,
                         DirectWriteFallback fallback, platform::Links links)
{
    if (links == platform::Links::Follow)
        replaceFile(fileName, bytes, fallback);
    else
        replaceEntry(fileName, bytes);
}

QByteArray readWholeFile(const QString &fileName, platform::Links links)
{
    QFile file;
    if (!platform::openRegularFileForReading(file, fileName, links))
        throw AppError::unableToOpenFile(fileName);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError::unableToOpenFile(fileName);
    return bytes;
}

FileChunks::FileChunks(const QString &fileName, platform::Links links) : fileName_(fileName)
{
    // Unbuffered: each chunk is read straight into buffer_.
    if (!platform::openRegularFileForReading(file_, fileName_, links))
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
