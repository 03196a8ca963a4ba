#include "RegularFile_win.h"

namespace platform {

HANDLE openRegularFile(const std::wstring &path, DWORD access, LinkRule rule)
{
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (rule == LinkRule::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    // Pipes and character devices report another type; a directory cannot be
    // opened without backup semantics, but its attribute is checked anyway.
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)
                         && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                         && (rule != LinkRule::RefuseAndShared || info.nNumberOfLinks == 1);
    if (!regular) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool reserveSpace(HANDLE file, std::int64_t size)
{
    LARGE_INTEGER current;
    if (!GetFileSizeEx(file, &current))
        return false;
    // An allocation below the file's size would cut it.
    if (size <= current.QuadPart)
        return true;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation))
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_PARAMETER)
        return false;
    // A volume without allocation control: the space is claimed by moving the
    // end instead, as posix_fallocate does, and the writer cuts the file to
    // its new length. On failure the end goes back.
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = size;
    if (SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end))
        return true;
    end.EndOfFile = current;
    SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    return false;
}

bool flushToDisk(HANDLE file)
{
    return FlushFileBuffers(file) != 0;
}

bool replaceFileEntry(const std::wstring &from, const std::wstring &to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace platform
