#pragma once
// Written by hand: Qt turns no operating-system signal into an event; a
// signal handler may do next to nothing, so it writes a byte into a pipe that
// the event loop watches.

#include <QObject>

#include <memory>

namespace platform {

// While this lives, a request to end the program (SIGTERM, SIGHUP, SIGINT
// on POSIX) does not end it at once but comes as received() from the event
// loop, so that the program can end as its window would close. One at a
// time; when it goes, the signals end the program again as before, and one
// that came but was not handed on yet does so then.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    TerminationSignals();
    ~TerminationSignals() override;

signals:
    void received();

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace platform
