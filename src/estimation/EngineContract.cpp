#include "EngineContract.h"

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

} // namespace engine
