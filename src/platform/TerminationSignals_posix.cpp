#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end, for the handler; -1 while none is caught.
volatile sig_atomic_t writeEnd = -1;

extern "C" void noteSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (writeEnd >= 0)
        (void)!::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::Private {
    int ends[2] = {-1, -1};
    struct sigaction previous[std::size(kSignals)] = {};
    QSocketNotifier *notifier = nullptr;
};

TerminationSignals::TerminationSignals() : d_(std::make_unique<Private>())
{
    if (::pipe2(d_->ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = d_->ends[1];
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &d_->previous[i]);
    d_->notifier = new QSocketNotifier(qintptr(d_->ends[0]), QSocketNotifier::Read, this);
    connect(d_->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte;
        bool any = false;
        while (::read(d_->ends[0], &byte, 1) == 1)
            any = true;
        if (any)
            emit received();
    });
}

TerminationSignals::~TerminationSignals()
{
    if (d_->ends[0] < 0)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &d_->previous[i], nullptr);
    writeEnd = -1;
    unsigned char byte = 0;
    const bool pending = ::read(d_->ends[0], &byte, 1) == 1;
    delete d_->notifier;
    ::close(d_->ends[0]);
    ::close(d_->ends[1]);
    if (pending)
        ::raise(byte);
}

} // namespace platform
