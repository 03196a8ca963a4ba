#include "RunningEngine.h"

#include "EngineContract.h"
#include "core/AppError.h"
#include "platform/StandardOutput.h"

#include <QDir>


RunningEngine::RunningEngine()
{
    connect(&process_, &platform::EngineProcess::output, this, [this](const QByteArray &bytes) {
        try {
            take(bytes);
        } catch (...) {
            fail(std::current_exception());
        }
    });
    connect(&process_, &platform::EngineProcess::ended, this, [this] {
        endedAt_ = clock_.elapsed();
        tail_.finish();
        ended_ = true;
        emit ended();
    });
}

void RunningEngine::start(const QString &projectName, const QString &dataName)
{
    const QString program = QDir::current().absoluteFilePath(engineDir::kExecutable);
    clock_.start();
    const int error = process_.start(program, {engineDir::kExecutable, projectName, dataName});
    if (error != 0)
        throw AppError::failedToExecute(engineDir::commandLine(projectName, dataName), error);
}

void RunningEngine::stop()
{
    stopped_ = true;
    process_.stop();
}

qint64 RunningEngine::elapsedMilliseconds() const
{
    if (!clock_.isValid())
        return 0;
    return ended_ ? endedAt_ : clock_.elapsed();
}

void RunningEngine::fail(std::exception_ptr failure)
{
    if (!failure_)
        failure_ = failure;
    process_.stop();
}

void RunningEngine::rethrowFailure() const
{
    if (failure_)
        std::rethrow_exception(failure_);
}

void RunningEngine::take(const QByteArray &bytes)
{
    // A menu-started program's output goes nowhere anyone reads, but one
    // started from a terminal shows the engine's progress there, as before.
    platform::copyToStandardOutput(bytes);
    tail_.append(bytes);
}
