#pragma once
// Written by hand for the reasons in EngineProcess.h. No Qt, so that a plain
// Windows program can test the start.

#include <string>
#include <vector>

#include <windows.h>

namespace platform {

// The handles of a started child; null where there is none.
struct ChildProcess {
    HANDLE process = nullptr;
    // Null where the system gave no job: then only the child itself can be ended.
    HANDLE job = nullptr;
    // The read end of the one pipe that takes the child's standard output and error.
    HANDLE readEnd = nullptr;
};

// Starts program (the executable's path; no search of PATH) with argv,
// argv[0] included, in the current directory and environment, with the null
// device as standard input and without a console window, in a job that ends
// all the child starts when it is terminated or its handle closed. Returns 0
// and fills child, or the failed start's error number and leaves child as it was.
DWORD startChildProcess(const std::wstring &program, const std::vector<std::wstring> &argv,
                        ChildProcess &child);

// Ends the child's job, or the child alone where it has none, at once.
void terminateChildProcess(const ChildProcess &child);

// Closes the handles and empties child. Closing the job ends what is left in it.
void closeChildProcess(ChildProcess &child);

} // namespace platform
