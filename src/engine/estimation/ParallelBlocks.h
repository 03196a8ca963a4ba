#pragma once
// Splits rows into a fixed number of blocks, runs them on a few threads and sums the blocks'
// results in block order, so that a result never depends on which thread was faster.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

// `requested` threads, or for 0 as many as the hardware offers, at most 8.
int workerThreads(int requested);

// How many blocks, each with a partial result of its own, `rows` are split into.
inline size_t blockCountFor(size_t rows)
{
    return std::clamp<size_t>(rows / 4096, 1, 64);
}

// `blockCount` blocks of `rows`, whatever the threads: the blocks, not the threads, fix the sums.
template<typename Partial, typename Work>
std::vector<Partial> runBlocks(size_t rows, size_t blockCount, int threadCount, Partial prototype, Work work)
{
    std::vector<Partial> partials(blockCount, prototype);
    auto runRange = [&](size_t firstBlock, size_t lastBlock) {
        for (size_t b = firstBlock; b < lastBlock; ++b)
            work(partials[b], rows * b / blockCount, rows * (b + 1) / blockCount);
    };
    const size_t threads = std::min<size_t>(size_t(threadCount), blockCount);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(runRange, blockCount * t / threads, blockCount * (t + 1) / threads);
    runRange(0, blockCount / threads);
    for (std::thread &thread : pool)
        thread.join();
    return partials;
}

template<typename Partial, typename Work>
std::vector<Partial> runBlocks(size_t rows, int threadCount, Partial prototype, Work work)
{
    return runBlocks(rows, blockCountFor(rows), threadCount, std::move(prototype), std::move(work));
}

} // namespace engine
