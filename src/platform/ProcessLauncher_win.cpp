#include "ProcessLauncher.h"

#include "CommandLine_win.h"

#include <windows.h>

namespace platform {

int runAndWait(const QString &program, const QStringList &argv)
{
    std::wstring commandLine = windowsCommandLine(argv).toStdWString();
    const std::wstring application = program.toStdWString();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info))
        return int(GetLastError());

    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

} // namespace platform
