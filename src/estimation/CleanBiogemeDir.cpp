#include "CleanBiogemeDir.h"

#include "EngineContract.h"
#include "project/ProjectRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// unlink() ignores a file's own mode, where Windows refuses to delete a
// read-only file; such a file stays on every platform. A link's own mode
// means nothing, so a link is not protected by its target's.
bool isWriteProtected(const QFileInfo &entry)
{
    return !entry.isSymLink() && !entry.permission(QFile::WriteOwner);
}

bool isSpared(const QString &name, const QStringList &spared)
{
    return std::any_of(spared.begin(), spared.end(),
                       [&](const QString &kept) { return engineDir::isSameName(name, kept); });
}

} // namespace

void CleanBiogemeDir(const QStringList &spared)
{
    const QDir directory(Init.BiogemePath);
    const QStringList names = directory.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = directory.filePath(name);
        if (engineDir::isKeptFile(name) || isSpared(name, spared)
            || isWriteProtected(QFileInfo(path)))
            continue;
        // Removed inside the directory listed, never relative to whatever the
        // current directory happens to be. Failures are ignored: directories
        // and locked files stay.
        QFile::remove(path);
    }
}
