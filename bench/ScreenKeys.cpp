#include "ScreenKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The watched pixels count as settled once they have not changed for this
// long while the event loop kept answering.
constexpr qint64 kQuietMilliseconds = 150;
// An event-loop pass this long may have been a stall with a frame to come.
constexpr qint64 kBusyMilliseconds = 20;
// A key's frame may take long on a very long line; settling is cut short,
// so that an editor that keeps working cannot hold the benchmark.
constexpr qint64 kGiveUpMilliseconds = 120000;
constexpr qint64 kLongestSettleMilliseconds = 5000;

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

// A connection of its own to the X server, apart from Qt's: keys sent on it
// reach the window as a keyboard's do, and images read on it show what the
// server shows.
struct ScreenKeys::X {
    Display *display = nullptr;
    Window window = 0;
    ~X()
    {
        if (display)
            XCloseDisplay(display);
    }
};

std::unique_ptr<ScreenKeys> ScreenKeys::create(QWidget &watched)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!x->display || !XTestQueryExtension(x->display, &event, &error, &major, &minor))
        return nullptr;
    x->window = Window(watched.window()->winId());
    return std::unique_ptr<ScreenKeys>(new ScreenKeys(std::move(x), watched));
}

ScreenKeys::ScreenKeys(std::unique_ptr<X> x, QWidget &watched) : x_(std::move(x)), watched_(watched) {}

ScreenKeys::~ScreenKeys() = default;

QByteArray ScreenKeys::capture() const
{
    const QPoint corner = watched_.mapTo(watched_.window(), QPoint(0, 0));
    XImage *image = XGetImage(x_->display, x_->window, corner.x(), corner.y(), unsigned(watched_.width()),
                              unsigned(watched_.height()), AllPlanes, ZPixmap);
    if (!image)
        return QByteArray();
    QByteArray pixels(image->data, qsizetype(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pixels;
}

void ScreenKeys::settle()
{
    QByteArray shown = capture();
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < kQuietMilliseconds && timer.elapsed() < kLongestSettleMilliseconds) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents();
        const QByteArray now = capture();
        if (now != shown || pass.elapsed() > kBusyMilliseconds) {
            shown = now;
            quiet.start();
        }
        QThread::usleep(300);
    }
}

std::optional<double> ScreenKeys::press(const CaretKey &key)
{
    Display *display = x_->display;
    const KeyCode code = XKeysymToKeycode(display, KeySym(key.keySym));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    QByteArray shown = capture();
    if (key.control) {
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XFlush(display);
    }

    // Released at once, as in typing: a key held down while the frame is
    // awaited would repeat.
    QElapsedTimer timer;
    timer.start();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (key.control)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
    std::optional<double> lastChange;
    QElapsedTimer quiet;
    quiet.start();
    while (timer.elapsed() < kGiveUpMilliseconds && !(lastChange && quiet.elapsed() >= kQuietMilliseconds)) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents();
        const QByteArray now = capture();
        if (now != shown) {
            lastChange = milliseconds(timer);
            shown = now;
            quiet.start();
        } else if (pass.elapsed() > kBusyMilliseconds) {
            quiet.start();
        }
        // Room for the X server, which shares the processors.
        QThread::usleep(300);
    }

    settle();
    return lastChange;
}
