#pragma once

#include <sys/types.h>

#include <vector>

namespace platform {

// What the engine starts may outlive it: a child still running when the
// engine ends, a grandchild in a session of its own that its process group
// does not reach. On Linux this program is their reaper for the time of a
// run, so that they come back to it as they are orphaned, and it ends them
// with the engine. Elsewhere it does nothing.
class StrayProcesses {
public:
    // Before the engine starts: orphans come back to this process from now.
    void catchOrphans();
    // After the engine has ended: ends every process that came back, those
    // they started as they come back in turn, and stops catching.
    void endOrphans();

private:
    // This process's children from before the run, which are not strays.
    std::vector<pid_t> ownChildren_;
    bool catching_ = false;
};

} // namespace platform
