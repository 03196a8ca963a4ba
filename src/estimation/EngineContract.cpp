#include "EngineContract.h"

#include "project/ProjectRecord.h"

#include <QFileInfo>

namespace engineDir {

bool isPresent()
{
    return isListedFile(kExecutable);
}

QString commandLine(const QString &projectName, const QString &dataName)
{
    return QLatin1Char('"') + kExecutable + QLatin1String("\" ") + projectName
           + QLatin1Char(' ') + dataName;
}

QString logFile(const QString &projectName)
{
    const QString own = logFileName(projectName);
    // Only when the run's own log is missing: an unreadable one is an
    // error about that file.
    if (!QFileInfo::exists(own) && QFileInfo::exists(kSharedLog))
        return kSharedLog;
    return own;
}

} // namespace engineDir
