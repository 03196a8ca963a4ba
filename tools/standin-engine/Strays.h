#pragma once

#include <string>

// Processes the engine leaves behind: a child that outlives it and, started
// by that child, a grandchild in a session of its own. Each appends a line
// "child PID" or "grandchild PID" to fileName and then waits until it is
// ended. False (and nothing started) where processes cannot be forked.
bool leaveStrays(const std::string &fileName);
