#pragma once

// A file system of a few pages, for a full disk on demand. Mounting needs
// root and a Linux tmpfs; without them the test is skipped.

#include "Unprivileged.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class SmallDisk {
public:
    // A tmpfs of kib KiB on a new directory, open to every user.
    explicit SmallDisk(int kib)
    {
#ifdef Q_OS_LINUX
        mounted_ = dir_.isValid()
                   && QProcess::execute("mount", {"-t", "tmpfs", "-o",
                                                  QStringLiteral("size=%1k,mode=0777").arg(kib),
                                                  "tmpfs", dir_.path()})
                          == 0;
#else
        Q_UNUSED(kib);
#endif
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute("umount", {dir_.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return mounted_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Takes up every block left on the file system that holds directory, so
// that the next block written there fails.
inline void fillDisk(const QString &directory)
{
    QFile filler(directory + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
}

#define QUILLBROOK_MOUNT_SMALL_DISK(disk, kib)                                         \
    if (!runningAsRoot())                                                              \
        QSKIP("mounting a small file system needs root");                              \
    SmallDisk disk(kib);                                                               \
    if (!disk.isMounted())                                                             \
        QSKIP("this machine does not allow mounting a tmpfs")
