#include "FileAccess.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Non-blocking, so that opening a FIFO without a writer (or a reader)
// returns at once; only a regular file is kept, and then in blocking mode.
bool openRegular(QFile &file, const QString &fileName, int flags, QIODevice::OpenMode mode)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int handle = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat status;
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)
        || ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0
        || !file.open(handle, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return false;
    }
    return true;
}

} // namespace

bool openRegularFileForReading(QFile &file, const QString &fileName, Links links)
{
    return openRegular(file, fileName, O_RDONLY | (links == Links::Refuse ? O_NOFOLLOW : 0),
                       QIODevice::ReadOnly);
}

bool openRegularFileForOverwriting(QFile &file, const QString &fileName)
{
    return openRegular(file, fileName, O_WRONLY | O_NOFOLLOW, QIODevice::WriteOnly);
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
