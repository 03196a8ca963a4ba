#include "ProjectRecord.h"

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
    // The last four characters are dropped unseen: they are taken to be ".mod".
    return fileNamePart(fileName.left(qMax<qsizetype>(fileName.size() - 4, 0)));
}

QString projectDataFile(const TInit &init)
{
    return init.Path + kSeparator + init.DataName;
}

QString projectModelFile(const TInit &init)
{
    return init.Path + kSeparator + init.ProjectName + QStringLiteral(".mod");
}

QString projectParameterFile(const TInit &init)
{
    return init.Path + kSeparator + init.ProjectName + QStringLiteral(".par");
}

QString projectReportFile(const TInit &init)
{
    return init.Path + kSeparator + init.ProjectName + QStringLiteral(".rep");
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
    return init.BiogemePath + kSeparator + QStringLiteral("Quillbrook.bat");
}

QString fallbackEngineDirectory(const TInit &init)
{
    return init.AppDir + kSeparator + QStringLiteral("Biogeme");
}
