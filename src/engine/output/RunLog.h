#pragma once
// The run's log: every line goes to MODEL.log and to standard output as it happens, so that a
// front end reading the output through a pipe sees the progress live.

#include <fstream>
#include <string>

namespace engine {

class RunLog {
public:
    explicit RunLog(const std::string &path);
    bool isOpen() const { return file_.is_open(); }
    void line(const std::string &text);

private:
    std::ofstream file_;
};

} // namespace engine
