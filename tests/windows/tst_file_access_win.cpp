// The file operations below the front end's file access on Windows, run for
// real on files, a directory, a pipe, a device and hard links. Built by the
// cross build and run under Wine by scripts/windows-check.sh; prints every
// difference and exits with 1 if there was one.

#include "platform/RegularFile_win.h"

#include "Checks.h"
#include "Utf8.h"

#include <cstdio>
#include <string>

#include <windows.h>

namespace {


// Reads a whole file back for comparison, returning the marker "(missing)" whenever it cannot be
// opened, which checkReplace relies on to show that a name is gone.
std::string contentOf(const std::wstring &name)
{
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string bytes = readAll(file);
    CloseHandle(file);
    return bytes;
}

// Reduces openRegularFile to whether it yields a handle, closing that handle at once so it blocks
// neither the later rules nor the deletions at the end.
bool opens(const std::wstring &path, DWORD access, platform::LinkRule rule)
{
    const HANDLE file = platform::openRegularFile(path, access, rule);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Names each rule in failure messages; "?" is reached only by a value outside the three
// enumerators.
const char *ruleName(platform::LinkRule rule)
{
    switch (rule) {
    case platform::LinkRule::Follow:
        return "follow";
    case platform::LinkRule::Refuse:
        return "refuse links";
    case platform::LinkRule::RefuseAndShared:
        return "refuse links and shared files";
    }
    return "?";
}

// Which entries each rule opens. The pipe has a server that never reads:
// opening it as a file must not wait for one.
void checkWhatOpens(const std::wstring &root)
{
    const std::wstring plain = root + L"\\plain.txt";
    const std::wstring linked = root + L"\\linked.txt";
    const std::wstring link = root + L"\\second name.txt";
    const std::wstring directory = root + L"\\a directory";
    // The process id in the pipe's name keeps two runs at once from sharing one pipe.
    const std::wstring pipe = L"\\\\.\\pipe\\quillbrook-file-access-" + std::to_wstring(GetCurrentProcessId());
    check(writeFile(plain, "plain") && writeFile(linked, "linked") && CreateDirectoryW(directory.c_str(), nullptr),
          "cannot set up the entries");
    // Hard links may be unsupported on the volume; the loop then skips the cases that depend on a
    // second name instead of failing them.
    const bool hardLinks = CreateHardLinkW(link.c_str(), linked.c_str(), nullptr) != 0;
    // The server end stays open until the end of the function, so the pipe exists while each rule
    // tries to open it.
    const HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    check(server != INVALID_HANDLE_VALUE, "cannot make the pipe");

    using platform::LinkRule;
    // Each row says whether the entry opens under Follow, Refuse and RefuseAndShared in that
    // order; a file with two names, for example, opens under Refuse but not under RefuseAndShared.
    const struct {
        const wchar_t *what;
        std::wstring path;
        bool follow, refuse, refuseShared; // opens under each rule
    } cases[] = {
        {L"a plain file", plain, true, true, true},
        {L"a file with a second name", linked, true, true, false},
        {L"the second name of a file", link, true, true, false},
        {L"a directory", directory, false, false, false},
        {L"a pipe", pipe, false, false, false},
        {L"the null device", L"NUL", false, false, false},
        {L"a missing file", root + L"\\missing.txt", false, false, false},
    };
    for (const auto &c : cases) {
        // Without a hard link the second name does not exist, so its whole row is skipped.
        if (!hardLinks && c.path == link)
            continue;
        const std::pair<LinkRule, bool> rules[] = {
            {LinkRule::Follow, c.follow}, {LinkRule::Refuse, c.refuse}, {LinkRule::RefuseAndShared, c.refuseShared}};
        for (const auto &[rule, expected] : rules) {
            // Writing asks for what a shared file must refuse; reading never shares that concern.
            const DWORD access = rule == LinkRule::RefuseAndShared ? GENERIC_WRITE : GENERIC_READ;
            // Without a hard link the linked file has only one name and would open under
            // RefuseAndShared, so only that expected refusal is skipped while its other rules
            // still run.
            if (!hardLinks && !expected && c.path == linked)
                continue;
            check(opens(c.path, access, rule) == expected,
                  utf8(c.what) + " under '" + ruleName(rule) + "': " + (expected ? "refused" : "opened"));
        }
    }
    // One file opened under Refuse is also read through, showing that the handle gives the file's
    // bytes and not just a successful open.
    const HANDLE file = platform::openRegularFile(plain, GENERIC_READ, LinkRule::Refuse);
    check(file != INVALID_HANDLE_VALUE && readAll(file) == "plain", "the plain file's content as opened");
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (server != INVALID_HANDLE_VALUE)
        CloseHandle(server);
    // Results are not checked here; deleting the second name simply fails when no link was made.
    DeleteFileW(plain.c_str());
    DeleteFileW(link.c_str());
    DeleteFileW(linked.c_str());
    RemoveDirectoryW(directory.c_str());
}

// Returns -1 when the size cannot be read.
std::int64_t sizeOf(HANDLE file)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

// Space is reserved without cutting the file: its end stays, or (on a volume
// without allocation control, as under Wine) moves out to the size reserved.
void checkReserveAndFlush(const std::wstring &root)
{
    const std::wstring name = root + L"\\reserved.txt";
    check(writeFile(name, "ten bytes."), "cannot write the file to reserve");
    // The same rule and write access under which the table expects a plain file to open.
    const HANDLE file = platform::openRegularFile(name, GENERIC_WRITE | GENERIC_READ, platform::LinkRule::RefuseAndShared);
    check(file != INVALID_HANDLE_VALUE, "cannot open the file to reserve");
    if (file == INVALID_HANDLE_VALUE)
        return;
    const struct {
        std::int64_t size;
        const char *what;
    } reservations[] = {{4, "below the size"}, {10, "the size itself"}, {1 << 20, "growing"}};
    for (const auto &r : reservations) {
        const std::int64_t before = sizeOf(file);
        const bool reserved = platform::reserveSpace(file, r.size);
        // Read at once, before sizeOf's system call can overwrite the error.
        const DWORD error = GetLastError();
        check(reserved, std::string("reserving ") + r.what + " failed with error " + std::to_string(error));
        const std::int64_t after = sizeOf(file);
        // The end may stay put, or move out to exactly the reserved size and only when growing:
        // reserving 4 on ten bytes must leave 10, while reserving 1048576 may leave 10 or 1048576.
        check(after == before || (after == r.size && r.size > before),
              std::string("reserving ") + r.what + " moved the end to " + std::to_string(after));
    }
    check(platform::flushToDisk(file), "flushing a file on disk failed");
    CloseHandle(file);
    // Only the first ten bytes are compared, since the file may now reach out to the 1 MiB
    // reserved.
    check(contentOf(name).compare(0, 10, "ten bytes.") == 0, "reserving changed the content");
    DeleteFileW(name.c_str());
}

// Covers replacing an existing name, moving onto a free name, and a missing source, which must
// fail and leave the target as it was.
void checkReplace(const std::wstring &root)
{
    const std::wstring from = root + L"\\new.txt";
    const std::wstring to = root + L"\\old.txt";
    check(writeFile(from, "new") && writeFile(to, "old"), "cannot write the files to replace");
    check(platform::replaceFileEntry(from, to), "replacing an existing file failed");
    check(contentOf(to) == "new", "the replaced file holds " + contentOf(to));
    check(contentOf(from) == "(missing)", "the new file's old name is still there");
    check(writeFile(from, "newer"), "cannot write the file to move");
    // Removing the target makes the next call a move onto a name that no longer exists.
    DeleteFileW(to.c_str());
    check(platform::replaceFileEntry(from, to) && contentOf(to) == "newer", "moving onto a missing name failed");
    check(!platform::replaceFileEntry(root + L"\\missing.txt", to) && contentOf(to) == "newer",
          "replacing from a missing file succeeded or changed the target");
    DeleteFileW(to.c_str());
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path ending in a backslash, so the name is appended directly; the
    // process id gives each run its own directory.
    const std::wstring root = temp + (L"quillbrook-file-access-" + std::to_wstring(GetCurrentProcessId()));
    // Any failure here, a leftover directory of the same name included, ends the run with status 1
    // before any check.
    if (!CreateDirectoryW(root.c_str(), nullptr)) {
        std::printf("FAIL: cannot make %s: error %lu\n", utf8(root).c_str(), GetLastError());
        return 1;
    }
    checkWhatOpens(root);
    checkReserveAndFlush(root);
    checkReplace(root);
    // RemoveDirectoryW removes only an empty directory, which is why each check deletes its own
    // entries first.
    RemoveDirectoryW(root.c_str());

    return summary("tst_file_access_win");
}
