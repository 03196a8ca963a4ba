#include "OutputFiles.h"

#include "engine/base/EngineError.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw EngineError("Cannot read " + path);
    return content.str();
}

bool fileExists(const std::string &path)
{
    return std::ifstream(path).good();
}

void writeWholeFile(const std::string &path, const std::string &content)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            throw EngineError("Cannot write " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Some systems refuse to rename over an existing file.
        std::remove(path.c_str());
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::remove(temporary.c_str());
            throw EngineError("Cannot write " + path);
        }
    }
}

void appendToFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << content;
    out.flush();
    if (!out)
        throw EngineError("Cannot write " + path);
}

} // namespace engine
