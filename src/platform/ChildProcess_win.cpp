#include "ChildProcess_win.h"

#include "CommandLine_win.h"

namespace platform {

namespace {

void closeHandle(HANDLE &handle)
{
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

// A job that ends every process in it when its last handle closes, or null
// where the system cannot put the process in one (an old system that does
// not nest jobs, inside a job of its own).
HANDLE jobFor(HANDLE process)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
        || !AssignProcessToJobObject(job, process)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

DWORD startChildProcess(const std::wstring &program, const std::vector<std::wstring> &argv,
                        ChildProcess &child)
{
    SECURITY_ATTRIBUTES inheritable = {};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return GetLastError();
    // A child holding the read end too would never see the pipe close.
    HANDLE nullInput = INVALID_HANDLE_VALUE;
    if (SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0))
        nullInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nullInput == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return error;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullInput;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;

    std::wstring commandLine = windowsCommandLine(argv);
    PROCESS_INFORMATION info = {};
    // Suspended until it is in its job, so that nothing it starts escapes;
    // its output is read here, so it needs no console window.
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup, &info);
    DWORD error = started ? 0 : GetLastError();
    CloseHandle(writeEnd);
    CloseHandle(nullInput);
    if (!started) {
        CloseHandle(readEnd);
        return error;
    }

    ChildProcess running;
    running.process = info.hProcess;
    running.job = jobFor(info.hProcess);
    running.readEnd = readEnd;
    if (ResumeThread(info.hThread) == DWORD(-1)) {
        error = GetLastError();
        terminateChildProcess(running);
        CloseHandle(info.hThread);
        closeChildProcess(running);
        return error;
    }
    CloseHandle(info.hThread);
    child = running;
    return 0;
}

void terminateChildProcess(const ChildProcess &child)
{
    if (child.job)
        TerminateJobObject(child.job, 1);
    else if (child.process)
        TerminateProcess(child.process, 1);
}

void closeChildProcess(ChildProcess &child)
{
    closeHandle(child.readEnd);
    closeHandle(child.process);
    closeHandle(child.job);
}

} // namespace platform
