#include "ParallelBlocks.h"

namespace engine {

int workerThreads()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return int(std::clamp(hardware, 1u, 8u));
}

} // namespace engine
