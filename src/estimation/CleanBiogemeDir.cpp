#include "CleanBiogemeDir.h"

#include "EngineContract.h"
#include "project/ProjectRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// unlink() ignores a file's own mode, where Windows refuses to delete a
// read-only file; such a file stays on every platform. A link's own mode
// means nothing, so a link is not protected by its target's.
bool isWriteProtected(const QFileInfo &entry)
{
    return !entry.isSymLink() && !entry.permission(QFile::WriteOwner);
}

} // namespace

void CleanBiogemeDir()
{
    const QDir directory(Init.BiogemePath);
    const QStringList names = directory.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = directory.filePath(name);
        if (engineDir::isKeptFile(name) || isWriteProtected(QFileInfo(path)))
            continue;
        // Removed inside the directory listed, never relative to whatever the
        // current directory happens to be. Failures are ignored: directories
        // and locked files stay.
        QFile::remove(path);
    }
}
