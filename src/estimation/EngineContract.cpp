#include "EngineContract.h"

#include "core/AppError.h"
#include "platform/ProcessLauncher.h"

#include <QDir>

namespace engine {

bool isPresent()
{
    return isListedFile(kExecutable);
}

QString commandLine(const QString &projectName, const QString &dataName)
{
    return QLatin1Char('"') + kExecutable + QLatin1String("\" ") + projectName
           + QLatin1Char(' ') + dataName;
}

void run(const QString &projectName, const QString &dataName)
{
    const QString program = QDir::current().absoluteFilePath(kExecutable);
    const int error = platform::runAndWait(program, {kExecutable, projectName, dataName});
    if (error != 0)
        throw AppError::failedToExecute(commandLine(projectName, dataName), error);
}

} // namespace engine
