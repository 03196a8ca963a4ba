#pragma once

// The engine's output is copied on to this process's standard output. While
// one of these lives, that output goes to a file instead of the test log.

#include <QFile>
#include <QString>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

class StandardOutputTo {
public:
    explicit StandardOutputTo(const QString &fileName = QStringLiteral("/dev/null"))
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int file = open(QFile::encodeName(fileName).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    ~StandardOutputTo()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    StandardOutputTo(const StandardOutputTo &) = delete;
    StandardOutputTo &operator=(const StandardOutputTo &) = delete;

private:
    int saved_ = -1;
};

// The same into a pipe the test holds the reading end of, as a launcher's.
class StandardOutputToPipe {
public:
    StandardOutputToPipe()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int ends[2];
        if (pipe(ends) == 0) {
            readEnd_ = ends[0];
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
        }
    }
    ~StandardOutputToPipe()
    {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        closeReadEnd();
    }
    StandardOutputToPipe(const StandardOutputToPipe &) = delete;
    StandardOutputToPipe &operator=(const StandardOutputToPipe &) = delete;

    int readEnd() const { return readEnd_; }
    // As when the reader has gone.
    void closeReadEnd()
    {
        if (readEnd_ >= 0)
            close(readEnd_);
        readEnd_ = -1;
    }

private:
    int saved_ = -1;
    int readEnd_ = -1;
};
#endif
