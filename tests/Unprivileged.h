#pragma once

// Permission checks never fail for root, and the tests often run as root
// (CI, containers). A case that needs a refused permission re-runs itself in
// a child process as the unprivileged user "nobody".

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

inline bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

// Runs the current test function again as "nobody"; the exit status of the
// child (a crash counts as a failure), or -1 when it could not be started.
inline int rerunCurrentTestUnprivileged()
{
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        return -1;
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QCoreApplication::applicationFilePath(), testCase});
    if (!child.waitForStarted())
        return -1;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return 128;
    return child.exitCode();
}

// At the top of a test that needs permissions to be refused.
#define QUILLBROOK_RUN_UNPRIVILEGED()                                                  \
    do {                                                                               \
        if (runningAsRoot()) {                                                         \
            const int status = rerunCurrentTestUnprivileged();                         \
            if (status < 0)                                                            \
                QSKIP("running as root and cannot re-run as an unprivileged user");   \
            QCOMPARE(status, 0);                                                       \
            return;                                                                    \
        }                                                                              \
    } while (false)
