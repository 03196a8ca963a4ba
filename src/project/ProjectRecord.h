#pragma once

#include <QString>

// The project record: every file name the program uses is derived from it.
struct TInit {
    QString AppDir;       // current directory at start-up
    QString DataName;     // data file name, no directory
    QString ProjectName;  // model file name without extension
    QString Path;         // project directory
    QString BiogemePath;  // engine directory
};

extern TInit Init;

// The platform's directory separator, inserted by plain concatenation.
#ifdef Q_OS_WIN
inline const QString kSeparator = QStringLiteral("\\");
#else
inline const QString kSeparator = QStringLiteral("/");
#endif

// Names derived from a full file name F chosen in a dialog. The project name
// is the file name without a final ".mod" (letter case by the platform's
// rule); a file named otherwise gives its whole name.
QString directoryPart(const QString &fileName);
QString fileNamePart(const QString &fileName);
QString projectNameFrom(const QString &fileName);

// The project's own files: its name with a suffix, e.g. "model.mod".
QString dataFileName(const QString &projectName);
QString modelFileName(const QString &projectName);
QString parameterFileName(const QString &projectName);
QString reportFileName(const QString &projectName);
QString logFileName(const QString &projectName);
QString statisticsFileName(const QString &projectName);

// Full names of the project's files and of the start-up directory's files.
QString projectDataFile(const TInit &init);
QString projectModelFile(const TInit &init);
QString projectParameterFile(const TInit &init);
QString projectReportFile(const TInit &init);
QString defaultParameterFile(const TInit &init);
QString settingsFile(const TInit &init);
QString engineMarkerFile(const TInit &init);
QString fallbackEngineDirectory(const TInit &init);
