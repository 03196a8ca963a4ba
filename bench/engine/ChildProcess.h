#pragma once
// Runs a program to its end and reports its wall time and peak resident memory (POSIX only: the
// benchmark runs on the development machine).

#include <string>
#include <vector>

namespace enginebench {

struct ChildRun {
    int exitStatus = -1;
    double seconds = 0.0;
    long long peakBytes = 0;
    bool stopped = false; // killed at the time limit
};

// Standard output and error go to `outputFile` in `directory`, the current directory of the child.
// With a positive `limitSeconds` the child is killed when it runs longer.
ChildRun runChild(const std::string &program, const std::vector<std::string> &arguments,
                  const std::string &directory, const std::string &outputFile, double limitSeconds = 0.0);

} // namespace enginebench
