#include "AtomicFile.h"

#include "AppError.h"

#include <QFile>
#include <QSaveFile>

void writeFileAtomically(const QString &fileName, QByteArrayView bytes,
                         DirectWriteFallback fallback)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(fallback == DirectWriteFallback::Allowed);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::unableToCreateFile(fileName);

    // QSaveFile::close() must never be called: commit() or the destructor
    // (which cancels) end the write.
    const char *data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            file.cancelWriting();
            throw AppError::streamWriteError();
        }
        data += written;
        left -= written;
    }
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
