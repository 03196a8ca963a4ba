#pragma once
// Written by hand for the reasons in FileAccess.h. No Qt, so that a plain
// Windows program can test it.

#include <cstdint>
#include <string>

#include <windows.h>

namespace platform {

enum class LinkRule {
    Follow, // a link is opened as its target
    Refuse, // a link (reparse point) is refused
    RefuseAndShared, // also a file with other hard links: writing it in place would change them
};

// Opens an existing regular file on disk with `access`, never waiting:
// pipes, devices and directories are refused, and links as `rule` says.
// INVALID_HANDLE_VALUE when refused or failed.
HANDLE openRegularFile(const std::wstring &path, DWORD access, LinkRule rule);

// Makes sure the first `size` bytes of the file have room on the disk; never
// shrinks the file. Its end moves only on a volume that cannot allocate
// without it; on failure the file is left as it was.
bool reserveSpace(HANDLE file, std::int64_t size);

// Flushes the file's data to the disk.
bool flushToDisk(HANDLE file);

// Renames from to to, replacing whatever entry to names (a link itself,
// never its target), written through before it returns.
bool replaceFileEntry(const std::wstring &from, const std::wstring &to);

} // namespace platform
