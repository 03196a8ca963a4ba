#include "StandardOutput.h"

#include <cstdio>

namespace platform {

// Windows has no signal for a pipe without a reader: the write just fails.
void ignoreBrokenPipes() {}

void copyToStandardOutput(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace platform
