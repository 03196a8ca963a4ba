#pragma once

#include "OutputTail.h"
#include "platform/EngineProcess.h"

#include <QElapsedTimer>
#include <QObject>

#include <exception>
#include <functional>

// One run of the engine in the current directory, as the event loop sees
// it: what it writes is copied on to this program's standard output and
// kept in a bounded tail; the clock runs from its start to its end.
class RunningEngine : public QObject {
    Q_OBJECT

public:
    // The lines kept for the person watching: the last few screens.
    static constexpr int kKeptLines = 5000;

    RunningEngine();

    // Starts "biogeme.exe" on the project; each name reaches the engine as
    // one argument, whatever it holds. Throws "Failed to execute" when it
    // cannot be started.
    void start(const QString &projectName, const QString &dataName);

    // Ends the engine and whatever it started, at once; ended() follows.
    void stop();
    bool hasEnded() const { return ended_; }
    // Stop was asked for, by the user or on closing the window.
    bool wasStopped() const { return stopped_; }

    const OutputTail &output() const { return tail_; }
    qint64 elapsedMilliseconds() const;

    // A failure inside a handler of the event loop is kept here, the engine
    // stopped, and the failure thrown again by rethrowFailure() once the
    // run is back outside the event loop.
    void fail(std::exception_ptr failure);
    void rethrowFailure() const;

signals:
    void ended();

private:
    void take(const QByteArray &bytes);

    platform::EngineProcess process_;
    OutputTail tail_{kKeptLines};
    QElapsedTimer clock_;
    qint64 endedAt_ = -1;
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

// Shows the running engine to the user, or not, and returns once it has
// ended.
using EngineWatch = std::function<void(RunningEngine &)>;
