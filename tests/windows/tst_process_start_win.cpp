// The engine's start on Windows, run for real: children started as the front
// end starts the engine, and what they received, wrote and how they ended.
// Built by the cross build and run under Wine by scripts/windows-check.sh;
// prints every difference and exits with 1 if there was one.

#include "platform/ChildProcess_win.h"
#include "platform/CommandLine_win.h"
#include "platform/OutputPump_win.h"

#include "Checks.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

// Long enough for a slow machine; only a hang ever waits this long.
constexpr DWORD kWaitMs = 30 * 1000;


// As a C string literal, bytes outside printable ASCII escaped, so that a
// difference reads the same on every console.
std::string shown(const std::string &bytes)
{
    std::string out = "\"";
    for (const unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out + "\"";
}

void checkEqual(const std::string &got, const std::string &expected, const std::string &what)
{
    check(got == expected, what + ": got " + shown(got) + ", expected " + shown(expected));
}

void checkEqual(DWORD got, DWORD expected, const std::string &what)
{
    check(got == expected,
          what + ": got " + std::to_string(got) + ", expected " + std::to_string(expected));
}

std::wstring currentDirectory()
{
    wchar_t directory[MAX_PATH] = {};
    return std::wstring(directory, GetCurrentDirectoryW(MAX_PATH, directory));
}

void setChildMode(const wchar_t *mode)
{
    SetEnvironmentVariableW(L"QUILLBROOK_CHILD", mode);
}

// Reads up to a line break, or until the pipe closes, and no further.
std::string readLine(HANDLE readEnd)
{
    std::string bytes;
    char byte;
    DWORD got = 0;
    while (ReadFile(readEnd, &byte, 1, &got, nullptr) && got > 0) {
        bytes += byte;
        if (byte == '\n')
            break;
    }
    return bytes;
}

bool pipeClosed(HANDLE readEnd)
{
    char byte;
    DWORD got = 0;
    return !ReadFile(readEnd, &byte, 1, &got, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
}

struct Run {
    DWORD error = 0;
    std::string output;
    DWORD exitCode = STILL_ACTIVE;
};

// Starts the child, reads all it writes while it runs and waits for its end.
Run run(const std::wstring &program, const std::vector<std::wstring> &argv,
        const std::string &what)
{
    Run result;
    platform::ChildProcess child;
    result.error = platform::startChildProcess(program, argv, child);
    if (result.error != 0) {
        check(!child.process && !child.job && !child.readEnd,
              what + ": a failed start filled in handles");
        return result;
    }
    std::thread reader([&] { result.output = readAll(child.readEnd); });
    if (WaitForSingleObject(child.process, kWaitMs) != WAIT_OBJECT_0) {
        check(false, what + ": the child did not end");
        platform::terminateChildProcess(child);
    }
    reader.join();
    GetExitCodeProcess(child.process, &result.exitCode);
    platform::closeChildProcess(child);
    return result;
}

// Expected lines follow the C runtime's documented parsing: backslashes are
// literal unless they come before a quote; 2n+1 backslashes and a quote give
// n backslashes and a quote; an argument with a blank is quoted.
void checkCommandLines()
{
    const struct {
        std::vector<std::wstring> argv;
        std::wstring line;
    } cases[] = {
        {{L"biogeme.exe", L"model", L"data.dat"}, L"biogeme.exe model data.dat"},
        {{L"C:\\dir\\", L"a\\\\b"}, L"C:\\dir\\ a\\\\b"},
        {{L"my data.dat"}, L"\"my data.dat\""},
        {{L"x", L""}, L"x \"\""},
        {{L"a\\\"b"}, L"\"a\\\\\\\"b\""},
        {{L"dir with blank\\"}, L"\"dir with blank\\\\\""},
    };
    for (const auto &c : cases)
        checkEqual(utf8(platform::windowsCommandLine(c.argv)), utf8(c.line), "command line");
}

// Every argument, argv[0] included, reaches the child as it was given, and
// the child's exit code comes back.
void checkArguments(const std::wstring &child)
{
    const struct {
        const char *name;
        std::vector<std::wstring> argv;
        DWORD exitCode;
    } cases[] = {
        {"plain words", {L"biogeme.exe", L"model", L"data.dat"}, 0},
        {"blanks, tabs, line breaks",
         {L"engine name", L"my data.dat", L" lead", L"trail ", L"tab\there", L"line\nbreak"},
         3},
        {"quotes", {L"q", L"say \"hi\"", L"\"", L"\"\"", L"a\"b", L"\"start", L"end\""}, 0},
        {"backslashes",
         {L"b", L"trailing\\", L"blank and trailing\\", L"two\\\\", L"C:\\dir with blank\\",
          L"a\\b\\c", L"\\\\server\\share"},
         0},
        {"backslashes before a quote",
         {L"bq", L"a\\\"b", L"a\\\\\"b", L"\\\"", L"x \\\\\\\" y", L"\\\"\\"}, 0},
        {"empty arguments", {L"e", L"", L"between", L""}, 0},
        {"letters beyond ASCII",
         {L"Z\u00fcrich", L"\u00e9conom\u00e9trie", L"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1",
          L"\u65e5\u672c \u30c7\u30fc\u30bf", L"\U0001F600"},
         42},
    };
    for (const auto &c : cases) {
        const std::wstring mode = L"echo " + std::to_wstring(c.exitCode);
        setChildMode(mode.c_str());
        const Run result = run(child, c.argv, c.name);
        checkEqual(result.error, 0, std::string(c.name) + ": start");
        std::string expected;
        for (const std::wstring &argument : c.argv)
            expected += utf8(argument) + '\0';
        checkEqual(result.output, expected, std::string(c.name) + ": argv the child received");
        checkEqual(result.exitCode, c.exitCode, std::string(c.name) + ": exit code");
    }
}

// Standard input is the null device even where the parent's is not; output
// and error share the pipe in the order written; the current directory and
// the environment (which carries the mode) are the parent's.
void checkChildStreams(const std::wstring &child)
{
    const struct {
        const wchar_t *mode;
        std::string output;
    } cases[] = {
        {L"stdin", "a character device, end of file\n"},
        {L"streams", "out 1\nerr 2\nout 3\n"},
        {L"cwd", utf8(currentDirectory()) + "\n"},
    };
    for (const auto &c : cases) {
        setChildMode(c.mode);
        const std::string name = utf8(c.mode);
        const Run result = run(child, {L"child"}, name);
        checkEqual(result.error, 0, name + ": start");
        checkEqual(result.output, c.output, name + ": what the child wrote");
    }
}

// Error numbers as the Win32 documentation gives them for CreateProcessW;
// a name without a directory is looked for in the current directory only.
void checkFailedStarts(const std::wstring &root, const std::wstring &childDirectory)
{
    wchar_t oldPath[32768] = {};
    GetEnvironmentVariableW(L"PATH", oldPath, 32768);
    SetEnvironmentVariableW(L"PATH", (childDirectory + L";" + oldPath).c_str());
    const std::wstring oldDirectory = currentDirectory();
    SetCurrentDirectoryW(root.c_str());

    const struct {
        const char *name;
        std::wstring program;
        DWORD error;
    } cases[] = {
        {"a program that does not exist", childDirectory + L"\\nothere.exe", ERROR_FILE_NOT_FOUND},
        {"a directory that does not exist", root + L"\\no such dir\\child prog.exe",
         ERROR_PATH_NOT_FOUND},
        {"a text file named .exe", root + L"\\text.exe", ERROR_BAD_EXE_FORMAT},
        {"a bare name found only on PATH", L"child prog.exe", ERROR_FILE_NOT_FOUND},
    };
    setChildMode(L"echo 0");
    for (const auto &c : cases) {
        const Run result = run(c.program, {L"child"}, c.name);
        checkEqual(result.error, c.error, std::string(c.name) + ": error number");
    }

    SetCurrentDirectoryW(oldDirectory.c_str());
    SetEnvironmentVariableW(L"PATH", oldPath);
}

// After a failed check, so that the clean-up can delete the child's file.
void endNow(HANDLE process)
{
    TerminateProcess(process, 1);
    WaitForSingleObject(process, kWaitMs);
}

// What the child started ends with it: a grandchild that holds the pipe too.
void checkTermination(const std::wstring &child)
{
    const struct {
        const char *name;
        void (*end)(platform::ChildProcess &);
        bool exitCodeOne;
    } cases[] = {
        {"terminate", [](platform::ChildProcess &c) { platform::terminateChildProcess(c); }, true},
        // The job's own limit, for an owner that ends without terminating.
        {"closing the job",
         [](platform::ChildProcess &c) {
             CloseHandle(c.job);
             c.job = nullptr;
         },
         false},
    };
    setChildMode(L"spawn");
    for (const auto &c : cases) {
        const std::string name = c.name;
        platform::ChildProcess started;
        const DWORD error = platform::startChildProcess(child, {L"child"}, started);
        checkEqual(error, 0, name + ": start");
        if (error != 0)
            continue;
        check(started.job != nullptr, name + ": the child is in no job");
        const std::string line = readLine(started.readEnd);
        const DWORD id = DWORD(std::strtoul(line.c_str(), nullptr, 10));
        const HANDLE grandchild =
            id ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                             FALSE, id)
               : nullptr;
        check(grandchild != nullptr, name + ": no grandchild, the child wrote " + shown(line));

        c.end(started);
        const bool childEnded = WaitForSingleObject(started.process, kWaitMs) == WAIT_OBJECT_0;
        check(childEnded, name + ": the child still runs");
        DWORD exitCode = 0;
        GetExitCodeProcess(started.process, &exitCode);
        if (childEnded && c.exitCodeOne)
            checkEqual(exitCode, 1, name + ": the child's exit code");
        if (grandchild) {
            const bool grandchildEnded = WaitForSingleObject(grandchild, kWaitMs) == WAIT_OBJECT_0;
            check(grandchildEnded, name + ": the grandchild still runs");
            if (grandchildEnded && childEnded)
                check(pipeClosed(started.readEnd), name + ": the pipe is still open");
            if (!grandchildEnded)
                endNow(grandchild);
            CloseHandle(grandchild);
        }
        if (!childEnded)
            endNow(started.process);
        platform::closeChildProcess(started);
    }
}

// The pump as the event loop drives it: a wake sets an event, the owner's
// thread takes. Everything arrives in order, the buffer stays bounded while
// the owner is slow, and a grandchild that holds the pipe open cannot keep
// the pump from stopping.
void checkOutputPump(const std::wstring &child)
{
    constexpr long kBytes = 3 * 1024 * 1024 + 17;
    constexpr std::size_t kLimit = 256 * 1024;
    constexpr std::size_t kChunk = 64 * 1024; // the pump's read size
    setChildMode((L"flood " + std::to_wstring(kBytes)).c_str());
    platform::ChildProcess started;
    checkEqual(platform::startChildProcess(child, {L"child"}, started), 0, "pump: start");
    if (!started.process)
        return;
    const HANDLE woken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::string received;
    std::size_t largestTake = 0;
    {
        platform::OutputPump pump(started.readEnd, kLimit, [woken] { SetEvent(woken); });
        while (!pump.drained()) {
            if (WaitForSingleObject(woken, kWaitMs) != WAIT_OBJECT_0) {
                check(false, "pump: no wake");
                break;
            }
            Sleep(1); // a slow owner: the child must wait for it, not the buffer grow
            const std::string bytes = pump.take();
            largestTake = std::max(largestTake, bytes.size());
            received += bytes;
        }
    }
    checkEqual(DWORD(received.size()), DWORD(kBytes), "pump: bytes received");
    bool inOrder = received.size() == std::size_t(kBytes);
    for (std::size_t i = 0; inOrder && i < received.size(); ++i)
        inOrder = static_cast<unsigned char>(received[i]) == i % 251;
    check(inOrder, "pump: the bytes arrived changed or out of order");
    check(largestTake <= kLimit + kChunk,
          "pump: " + std::to_string(largestTake) + " bytes pending at once, above the limit");
    WaitForSingleObject(started.process, kWaitMs);
    platform::closeChildProcess(started);

    setChildMode(L"spawn");
    checkEqual(platform::startChildProcess(child, {L"child"}, started), 0, "pump abandoned: start");
    if (!started.process)
        return;
    {
        platform::OutputPump pump(started.readEnd, kLimit, [woken] { SetEvent(woken); });
        WaitForSingleObject(woken, kWaitMs);
        const std::string line = pump.take();
        const DWORD id = DWORD(std::strtoul(line.c_str(), nullptr, 10));
        const HANDLE grandchild = id ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id) : nullptr;
        check(grandchild != nullptr, "pump abandoned: no grandchild, the child wrote " + shown(line));
        endNow(started.process); // the grandchild keeps the pipe open
        check(!pump.drained(), "pump abandoned: drained while the pipe is open");
        const ULONGLONG before = GetTickCount64();
        pump.stop();
        check(GetTickCount64() - before < kWaitMs, "pump abandoned: stop waited for the pipe");
        if (grandchild) {
            endNow(grandchild);
            CloseHandle(grandchild);
        }
    }
    platform::closeChildProcess(started);
    CloseHandle(woken);
}

// A run that failed may have left it.
bool makeDirectory(const std::wstring &name)
{
    return CreateDirectoryW(name.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring directoryOfThisProgram()
{
    wchar_t self[MAX_PATH] = {};
    std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\'));
}

// A standard input that a child would read from if it were given the parent's.
bool giveThisProgramAnInput()
{
    SECURITY_ATTRIBUTES inheritable = {};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return false;
    const std::string text = "the parent's input";
    DWORD written = 0;
    WriteFile(writeEnd, text.data(), DWORD(text.size()), &written, nullptr);
    return SetStdHandle(STD_INPUT_HANDLE, readEnd);
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root =
        temp + (L"quillbrook-process-start-" + std::to_wstring(GetCurrentProcessId()));
    const std::wstring childDirectory = root + L"\\a dir with blanks";
    const std::wstring child = childDirectory + L"\\child prog.exe";
    const std::wstring textExe = root + L"\\text.exe";
    if (!makeDirectory(root) || !makeDirectory(childDirectory)
        || !CopyFileW((directoryOfThisProgram() + L"\\process-start-child.exe").c_str(),
                      child.c_str(), FALSE)
        || !writeFile(textExe, "This is a text file, not a program.\r\n")
        || !giveThisProgramAnInput() || !SetCurrentDirectoryW(childDirectory.c_str())) {
        std::printf("FAIL: cannot set up in %s: error %lu\n", utf8(root).c_str(), GetLastError());
        return 1;
    }

    checkCommandLines();
    checkArguments(child);
    checkChildStreams(child);
    checkFailedStarts(root, childDirectory);
    checkTermination(child);
    checkOutputPump(child);

    SetCurrentDirectoryW(temp);
    DeleteFileW(child.c_str());
    DeleteFileW(textExe.c_str());
    RemoveDirectoryW(childDirectory.c_str());
    RemoveDirectoryW(root.c_str());

    return summary("tst_process_start_win");
}
