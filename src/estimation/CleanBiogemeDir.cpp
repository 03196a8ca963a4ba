#include "CleanBiogemeDir.h"

#include "EngineContract.h"
#include "project/ProjectRecord.h"

#include <QDir>
#include <QFile>

void CleanBiogemeDir()
{
    const QDir directory(Init.BiogemePath);
    const QStringList names = directory.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (engine::isKeptFile(name))
            continue;
        // Removed inside the directory listed, never relative to whatever the
        // current directory happens to be. Failures are ignored: directories
        // and protected files stay.
        QFile::remove(directory.filePath(name));
    }
}
