#pragma once

// The engine directory as the tests set it up: the marker start-up looks for
// and, where a run is to start, the stand-in engine as "biogeme.exe"; and the
// record pointed at it for a project "model" with "data.dat".

#include "TestFiles.h"
#include "project/ProjectRecord.h"

#include <QDir>
#include <QFile>
#include <QTest>

enum class StandinEngine { Installed, Absent };

// A step that fails fails the calling test.
inline void makeEngineDirectory(const QString &directory, StandinEngine engine = StandinEngine::Installed)
{
    QVERIFY(QDir().mkpath(directory));
    writeBytes(directory + QStringLiteral("/Quillbrook.bat"), "");
    if (engine == StandinEngine::Installed) {
        const QString program = directory + QStringLiteral("/biogeme.exe");
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_ENGINE), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    }
}

inline void pointRecordAtEngine(const QString &appDirectory, const QString &projectDirectory,
                                const QString &engineDirectory)
{
    Init.AppDir = QDir::toNativeSeparators(appDirectory);
    Init.DataName = QStringLiteral("data.dat");
    Init.ProjectName = QStringLiteral("model");
    Init.Path = QDir::toNativeSeparators(projectDirectory);
    Init.BiogemePath = QDir::toNativeSeparators(engineDirectory);
}
