#include "ParallelBlocks.h"

namespace engine {

int workerThreads(int requested)
{
    const unsigned wanted = requested > 0 ? unsigned(requested) : std::thread::hardware_concurrency();
    return int(std::clamp(wanted, 1u, 8u));
}

} // namespace engine
