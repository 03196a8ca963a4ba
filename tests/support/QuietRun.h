#pragma once

// The estimation run without a window: the engine waited for in an event
// loop of its own, the output pages a number to look at, the engine
// directory free.

#include "estimation/EstimationRun.h"
#include "estimation/RunningEngine.h"

#include <QEventLoop>
#include <QTest>

// Waits for the engine without a window, as a caller without one would.
inline void waitQuietly(RunningEngine &engine)
{
    QEventLoop loop;
    QObject::connect(&engine, &RunningEngine::ended, &loop, &QEventLoop::quit);
    if (!engine.hasEnded())
        loop.exec();
}

class RecordingPages : public OutputPages {
public:
    void bringToFront(int page) override { front = page; }
    int front = -1;
};

// No other run holds the engine directory unless a test says so.
inline bool heldNowhere(platform::DirectoryLock &)
{
    QTest::qFail("the engine directory was held", __FILE__, __LINE__);
    return false;
}
