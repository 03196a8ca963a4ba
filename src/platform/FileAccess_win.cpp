#include "FileAccess.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

enum class Linked { Any, Once };

// Only a file on disk is kept: pipes and character devices report another
// type, and a directory cannot be opened without backup semantics.
bool openRegular(QFile &file, const QString &fileName, DWORD access, Links links,
                 QIODevice::OpenMode mode, Linked linked = Linked::Any)
{
    const std::wstring path = fileName.toStdWString();
    const DWORD flags = FILE_ATTRIBUTE_NORMAL
                        | (links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE os = CreateFileW(path.c_str(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, flags, nullptr);
    if (os == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(os) == FILE_TYPE_DISK
                         && GetFileInformationByHandle(os, &info)
                         && !(info.dwFileAttributes
                              & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                         && (linked == Linked::Any || info.nNumberOfLinks == 1);
    const int handle = regular ? _open_osfhandle(reinterpret_cast<intptr_t>(os), 0) : -1;
    if (handle < 0) {
        CloseHandle(os);
        return false;
    }
    if (!file.open(handle, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        _close(handle);
        return false;
    }
    return true;
}

HANDLE osHandle(QFileDevice &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

} // namespace

bool openRegularFileForReading(QFile &file, const QString &fileName, Links links)
{
    return openRegular(file, fileName, GENERIC_READ, links, QIODevice::ReadOnly);
}

bool openRegularFileForOverwriting(QFile &file, const QString &fileName)
{
    return openRegular(file, fileName, GENERIC_WRITE, Links::Refuse, QIODevice::WriteOnly,
                       Linked::Once);
}

// A pipe with no server fails to open at once; a write waits only as long as
// the pipe's own buffer is full, which a pipe made by a reader does not let
// happen for long.
bool openDeviceForWriting(QFile &file, const QString &fileName)
{
    file.setFileName(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool reserveFileSpace(QFileDevice &file, qint64 size)
{
    LARGE_INTEGER current;
    if (!GetFileSizeEx(osHandle(file), &current))
        return false;
    // Only ever grown: an allocation below the file's size would cut it.
    if (size <= current.QuadPart)
        return true;
    // The allocation grows without moving the end of the file.
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = size;
    return SetFileInformationByHandle(osHandle(file), FileAllocationInfo, &allocation,
                                      sizeof allocation)
           != 0;
}

bool syncFile(QFileDevice &file)
{
    return FlushFileBuffers(osHandle(file)) != 0;
}

bool replaceEntry(const QString &from, const QString &to)
{
    return MoveFileExW(from.toStdWString().c_str(), to.toStdWString().c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
           != 0;
}

} // namespace platform
