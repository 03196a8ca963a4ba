#pragma once
// What the plain Windows test programs share: the failure count, and reading
// and writing whole files through handles.

#include <cstdio>
#include <string>

#include <windows.h>

inline int failures = 0;

inline void check(bool ok, const std::string &what)
{
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// Reads until the end of the file or the pipe.
inline std::string readAll(HANDLE handle)
{
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

inline bool writeFile(const std::wstring &name, const std::string &bytes)
{
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

// The program's last line and exit status.
inline int summary(const char *program)
{
    if (failures > 0) {
        std::printf("%s: %d checks failed\n", program, failures);
        return 1;
    }
    std::printf("%s: passed\n", program);
    return 0;
}
