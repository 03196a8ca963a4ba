#include "RunLog.h"

#include <cstdio>

namespace engine {

RunLog::RunLog(const std::string &path)
    : file_(path, std::ios::binary | std::ios::trunc)
{
}

void RunLog::line(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (file_.is_open()) {
        file_ << text << '\n';
        file_.flush();
    }
}

} // namespace engine
