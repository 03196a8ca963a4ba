#include "RunLog.h"

namespace engine {

RunLog::RunLog(const std::string &path)
    : file_(path.empty() ? nullptr : replaceWithNewFile(path))
{
}

void RunLog::line(const std::string &text)
{
    for (std::FILE *out : {stdout, file_.get()}) {
        if (!out)
            continue;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
}

} // namespace engine
