#include "PlainName.h"

#include "EngineNames.h"
#include "ProjectRecord.h"
#include "core/AppError.h"

void requirePlainFileName(const QString &key, const QString &value)
{
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw AppError::notAPlainFileName(key, value, QStringLiteral("is not a file name"));
    if (value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\'))
        || value.contains(QChar(0)))
        throw AppError::notAPlainFileName(
            key, value, QStringLiteral("holds a directory separator or a NUL character"));
    if (engineDir::isKeptFile(value))
        throw AppError::notAPlainFileName(
            key, value, QStringLiteral("is the name of a file the engine directory keeps"));
}

void requireDataNameApart(const QString &dataName, const QString &projectName)
{
    const QString projectFiles[] = {modelFileName(projectName), parameterFileName(projectName),
                                    reportFileName(projectName), logFileName(projectName),
                                    statisticsFileName(projectName)};
    for (const QString &name : projectFiles) {
        if (engineDir::isSameName(dataName, name))
            throw AppError::notAPlainFileName(
                QStringLiteral("DataName"), dataName,
                QStringLiteral("is the name of the project's model, parameter, report, log or "
                               "statistics file"));
    }
}
