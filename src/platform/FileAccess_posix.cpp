#include "FileAccess.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

enum class Kind { RegularFile, OwnSingleLinkedFile, Device };

bool isOfKind(const struct stat &status, Kind kind)
{
    switch (kind) {
    case Kind::RegularFile:
        return S_ISREG(status.st_mode);
    case Kind::OwnSingleLinkedFile:
        return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid();
    case Kind::Device:
        return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
    }
    return false;
}

// Non-blocking, so that opening a FIFO without a writer (or a reader)
// returns at once. A file is kept only of the kind asked for; a regular
// file then in blocking mode, a device as it was opened.
bool openOfKind(QFile &file, const QString &fileName, int flags, QIODevice::OpenMode mode,
                Kind kind)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int handle = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat status;
    if (::fstat(handle, &status) != 0 || !isOfKind(status, kind)
        || (kind != Kind::Device
            && ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0)
        || !file.open(handle, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return false;
    }
    return true;
}

} // namespace

bool openRegularFileForReading(QFile &file, const QString &fileName, Links links)
{
    return openOfKind(file, fileName, O_RDONLY | (links == Links::Refuse ? O_NOFOLLOW : 0),
                      QIODevice::ReadOnly, Kind::RegularFile);
}

bool openRegularFileForOverwriting(QFile &file, const QString &fileName)
{
    return openOfKind(file, fileName, O_WRONLY | O_NOFOLLOW, QIODevice::WriteOnly,
                      Kind::OwnSingleLinkedFile);
}

bool openDeviceForWriting(QFile &file, const QString &fileName)
{
    return openOfKind(file, fileName, O_WRONLY, QIODevice::WriteOnly, Kind::Device);
}

bool reserveFileSpace(QFileDevice &file, qint64 size)
{
    struct stat before;
    if (::fstat(file.handle(), &before) != 0)
        return false;
    // posix_fallocate may have grown the file before it failed.
    if (size > 0 && ::posix_fallocate(file.handle(), 0, size) != 0) {
        (void)::ftruncate(file.handle(), before.st_size);
        return false;
    }
    return true;
}

bool syncFile(QFileDevice &file)
{
    int result;
    do {
        result = ::fsync(file.handle());
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool replaceEntry(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
           == 0;
}

} // namespace platform
