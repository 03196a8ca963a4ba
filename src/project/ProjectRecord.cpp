#include "ProjectRecord.h"

#include "EngineNames.h"

TInit Init;

namespace {

// A root directory keeps its separator ("/" here, "C:\" on Windows).
bool isRootPrefix(const QString &directoryWithSeparator)
{
    if (directoryWithSeparator == kSeparator)
        return true;
#ifdef Q_OS_WIN
    return directoryWithSeparator.size() == 3 && directoryWithSeparator.at(1) == QLatin1Char(':');
#else
    return false;
#endif
}

} // namespace

QString directoryPart(const QString &fileName)
{
    const qsizetype last = fileName.lastIndexOf(kSeparator);
    if (last < 0)
        return QString();
    const QString withSeparator = fileName.left(last + 1);
    return isRootPrefix(withSeparator) ? withSeparator : fileName.left(last);
}

QString fileNamePart(const QString &fileName)
{
    return fileName.mid(fileName.lastIndexOf(kSeparator) + 1);
}

QString projectNameFrom(const QString &fileName)
{
    // Dropped only when it is there: a model saved or loaded under another
    // name would otherwise give a project whose model exists nowhere.
    const QString suffix = modelFileName(QString());
    QString name = fileNamePart(fileName);
    if (name.endsWith(suffix, platform::kFileNameCase))
        name.chop(suffix.size());
    return name;
}

QString dataFileName(const QString &projectName)
{
    return projectName + QStringLiteral(".dat");
}

QString modelFileName(const QString &projectName)
{
    return projectName + QStringLiteral(".mod");
}

QString parameterFileName(const QString &projectName)
{
    return projectName + QStringLiteral(".par");
}

QString reportFileName(const QString &projectName)
{
    return projectName + QStringLiteral(".rep");
}

QString logFileName(const QString &projectName)
{
    return projectName + QStringLiteral(".log");
}

QString statisticsFileName(const QString &projectName)
{
    return projectName + QStringLiteral(".sta");
}

QString projectDataFile(const TInit &init)
{
    return init.Path + kSeparator + init.DataName;
}

QString projectModelFile(const TInit &init)
{
    return init.Path + kSeparator + modelFileName(init.ProjectName);
}

QString projectParameterFile(const TInit &init)
{
    return init.Path + kSeparator + parameterFileName(init.ProjectName);
}

QString projectReportFile(const TInit &init)
{
    return init.Path + kSeparator + reportFileName(init.ProjectName);
}

QString defaultParameterFile(const TInit &init)
{
    return init.AppDir + kSeparator + QStringLiteral("default.par");
}

QString settingsFile(const TInit &init)
{
    return init.AppDir + kSeparator + QStringLiteral("Quillbrook.ini");
}

QString engineMarkerFile(const TInit &init)
{
    return init.BiogemePath + kSeparator + engineDir::kMarker;
}

QString fallbackEngineDirectory(const TInit &init)
{
    return init.AppDir + kSeparator + QStringLiteral("Biogeme");
}
