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

namespace unprivileged {

inline int runAsNobody(const QString &setpriv, const QStringList &arguments,
                       QProcess::ProcessChannelMode output)
{
    QProcess child;
    child.setProcessChannelMode(output);
    child.start(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                     QCoreApplication::applicationFilePath()} + arguments);
    if (!child.waitForStarted())
        return -1;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return 128;
    return child.exitCode();
}

} // namespace unprivileged

// Runs the current test function again as "nobody"; the exit status of the
// child (a crash counts as a failure), or -1 when this machine cannot run
// this test program as "nobody" at all (no setpriv, no right to change user,
// or a build tree "nobody" may not enter).
inline int rerunCurrentTestUnprivileged()
{
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        return -1;
    static const bool possible = unprivileged::runAsNobody(setpriv, {"-functions"}, QProcess::SeparateChannels) == 0;
    if (!possible)
        return -1;
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    return unprivileged::runAsNobody(setpriv, {testCase}, QProcess::ForwardedChannels);
}

// A test that needs root to set the scene (a mount, files of another owner)
// and an unprivileged user to act in it: root prepares a directory and the
// test re-runs as "nobody", which finds that directory here.
inline QString preparedByRoot()
{
    return qEnvironmentVariable("QUILLBROOK_PREPARED_BY_ROOT");
}

inline int rerunCurrentTestUnprivilegedIn(const QString &directory)
{
    qputenv("QUILLBROOK_PREPARED_BY_ROOT", directory.toUtf8());
    const int status = rerunCurrentTestUnprivileged();
    qunsetenv("QUILLBROOK_PREPARED_BY_ROOT");
    return status;
}

#define QUILLBROOK_RUN_UNPRIVILEGED_IN(directory)                                      \
    do {                                                                               \
        const int status = rerunCurrentTestUnprivilegedIn(directory);                  \
        if (status < 0)                                                                \
            QSKIP("cannot re-run as an unprivileged user");                           \
        QCOMPARE(status, 0);                                                           \
        return;                                                                        \
    } while (false)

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
