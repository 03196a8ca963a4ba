// The child that tst_process_start_win starts. The environment variable
// QUILLBROOK_CHILD says what it does, so that its whole argv is under test:
//   echo N   writes argv, argv[0] included, each argument in UTF-8 followed
//            by a NUL byte (an argument may hold a line break); exits with N
//   streams  writes to standard output, error and output again
//   stdin    writes what reading standard input gave
//   cwd      writes its current directory
//   spawn    starts itself as "sleep" on the same standard handles, writes
//            that grandchild's process id and sleeps
//   sleep    sleeps
//   flood N  writes N bytes, byte i being i % 251, in writes of 4 KiB
// Sleeps are bounded, so that a failed check leaves no process for long.

#include "Utf8.h"

#include <cwchar>
#include <string>

#include <windows.h>

namespace {

constexpr DWORD kSleepMs = 60 * 1000;

void write(DWORD stream, const std::string &bytes)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::wstring modeOf()
{
    wchar_t mode[64] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUILLBROOK_CHILD", mode, 64);
    return length < 64 ? std::wstring(mode, length) : std::wstring();
}

std::string standardInput()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string report = GetFileType(input) == FILE_TYPE_CHAR ? "a character device, "
                                                               : "not a character device, ";
    char buffer[64];
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr))
        return report + "read failed with error " + std::to_string(GetLastError());
    if (got == 0)
        return report + "end of file";
    return report + "read \"" + std::string(buffer, got) + "\"";
}

int spawn()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"QUILLBROOK_CHILD", L"sleep");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine = L"grandchild";
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        write(STD_OUTPUT_HANDLE, "spawn failed with error " + std::to_string(GetLastError()) + "\n");
        return 2;
    }
    write(STD_OUTPUT_HANDLE, std::to_string(info.dwProcessId) + "\n");
    Sleep(kSleepMs);
    return 3;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring mode = modeOf();
    if (mode.rfind(L"echo ", 0) == 0) {
        std::string out;
        for (int i = 0; i < argc; ++i) {
            out += utf8(argv[i]);
            out += '\0';
        }
        write(STD_OUTPUT_HANDLE, out);
        return int(std::wcstol(mode.c_str() + 5, nullptr, 10));
    }
    if (mode == L"streams") {
        write(STD_OUTPUT_HANDLE, "out 1\n");
        write(STD_ERROR_HANDLE, "err 2\n");
        write(STD_OUTPUT_HANDLE, "out 3\n");
        return 0;
    }
    if (mode == L"stdin") {
        write(STD_OUTPUT_HANDLE, standardInput() + "\n");
        return 0;
    }
    if (mode == L"cwd") {
        wchar_t directory[MAX_PATH] = {};
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
        write(STD_OUTPUT_HANDLE, utf8(std::wstring(directory, length)) + "\n");
        return 0;
    }
    if (mode.rfind(L"flood ", 0) == 0) {
        const long total = std::wcstol(mode.c_str() + 6, nullptr, 10);
        std::string chunk;
        for (long i = 0; i < total; ++i) {
            chunk += char(i % 251);
            if (chunk.size() == 4096 || i + 1 == total) {
                write(STD_OUTPUT_HANDLE, chunk);
                chunk.clear();
            }
        }
        return 0;
    }
    if (mode == L"spawn")
        return spawn();
    if (mode == L"sleep") {
        Sleep(kSleepMs);
        return 4;
    }
    write(STD_ERROR_HANDLE, "process-start-child: unknown QUILLBROOK_CHILD\n");
    return 100;
}
