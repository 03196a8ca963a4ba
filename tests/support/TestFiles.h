#pragma once

// File fixtures and error capture shared by the test programs.

#include "core/AppError.h"

#include <QDir>
#include <QRect>
#include <QFile>
#include <QTest>

#include <functional>

inline QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// A fixture that cannot be written fails the calling test.
inline void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(fileName));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every entry of a directory, hidden ones too, sorted by name.
inline QStringList entriesIn(const QString &directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The message of the AppError the call throws, or "<no error>".
inline QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// The settings file as the program writes it at shut-down.
inline QByteArray settingsText(const QString &dataName, const QString &projectName,
                               const QString &path, const QString &biogemePath,
                               const QRect &bounds, int crossH, int crossW)
{
    return QStringLiteral("[Project]\r\nDataName=%1\r\nProjectName=%2\r\n\r\n"
                          "[General]\r\nPath=%3\r\nBiogemePath=%4\r\n")
               .arg(dataName, projectName, path, biogemePath)
               .toUtf8()
           + QStringLiteral("Left=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\nCrossH=%5\r\nCrossW=%6\r\n")
                 .arg(bounds.left())
                 .arg(bounds.top())
                 .arg(bounds.width())
                 .arg(bounds.height())
                 .arg(crossH)
                 .arg(crossW)
                 .toUtf8();
}
