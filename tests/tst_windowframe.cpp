// The main window's bounds on a real frame: Left and Top are the frame's
// outer corner on the screen, Width and Height the client area's size. Runs
// on a virtual X display under a window manager (tests/on-framed-display.sh)
// and reads both rectangles back from the X server.
#include "TestFiles.h"
#include "WindowTest.h"
#include "project/ProjectRecord.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct Placement {
    QRect frame;  // the window manager's frame, outer edge
    QRect client; // the client area, on the screen
    bool operator==(const Placement &other) const
    {
        return frame == other.frame && client == other.client;
    }
};

// A connection of our own to the X server, independent of Qt's view.
class XServer {
public:
    XServer() : display_(XOpenDisplay(nullptr)) {}
    ~XServer()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool isOpen() const { return display_ != nullptr; }

    bool hasWindowManager() const
    {
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *value = nullptr;
        const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                              XA_WINDOW, &type, &format, &items, &after, &value);
        if (value)
            XFree(value);
        return status == Success && items == 1;
    }

    // Empty rectangles while the window is not (yet) inside a frame.
    Placement placement(WId id) const
    {
        const Window client = Window(id);
        Window top = client;
        Window root = None;
        for (;;) {
            Window parent = None;
            Window *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, top, &root, &parent, &children, &count))
                return {};
            if (children)
                XFree(children);
            if (parent == root)
                break;
            top = parent;
        }
        if (top == client)
            return {};
        XWindowAttributes frame{}, inner{};
        if (!XGetWindowAttributes(display_, top, &frame) || !XGetWindowAttributes(display_, client, &inner))
            return {};
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display_, client, root, 0, 0, &x, &y, &child);
        return {QRect(frame.x, frame.y, frame.width + 2 * frame.border_width,
                      frame.height + 2 * frame.border_width),
                QRect(x, y, inner.width, inner.height)};
    }

    // The window manager moves the frame, as when the user drags it.
    void moveFrame(WId id, const QPoint &corner) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(id);
        event.xclient.message_type = XInternAtom(display_, "_NET_MOVERESIZE_WINDOW", False);
        event.xclient.format = 32;
        // North-west gravity (the frame's corner), x and y given, from a user's tool.
        event.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
        event.xclient.data.l[1] = corner.x();
        event.xclient.data.l[2] = corner.y();
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

private:
    Display *display_;
};

} // namespace

class TestWindowFrame : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsPlaceTheFrameAndSizeTheClient();
    void windowIsKeptOnTheScreenFrameIncluded_data();
    void windowIsKeptOnTheScreenFrameIncluded();
    void movedWindowWritesItsFramesCorner();

private:
    // The placement once the window manager has framed the shown window
    // and left it in place for a while.
    Placement settledPlacement(const TForm1 &form) const;
    void startAndShow(TForm1 &form);

    XServer x_;
    QString project_;
    QString engine_;
};

void TestWindowFrame::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "needs an X display with a window manager: run it through tests/on-framed-display.sh");
    QVERIFY2(x_.isOpen() && x_.hasWindowManager(), "no window manager on the display");
    installAnswers();
}

void TestWindowFrame::init()
{
    createWindow();
    const SmallProject made = writeSmallProject("[Beta]\r\n", "defaults\r\n");
    project_ = made.project;
    engine_ = made.engine;
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void TestWindowFrame::cleanup()
{
    destroyWindow();
}

Placement TestWindowFrame::settledPlacement(const TForm1 &form) const
{
    Placement last;
    int unchanged = 0;
    const bool settled = QTest::qWaitFor([&] {
        const Placement now = x_.placement(form.winId());
        unchanged = !now.frame.isEmpty() && now == last ? unchanged + 1 : 0;
        last = now;
        return unchanged >= 20;
    }, 10000);
    if (!settled) {
        qWarning("the window was not framed, or did not stay in place");
        return {};
    }
    return last;
}

void TestWindowFrame::startAndShow(TForm1 &form)
{
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

void TestWindowFrame::settingsPlaceTheFrameAndSizeTheClient()
{
    const QRect bounds(40, 30, 700, 500);
    const QByteArray settings = settingsText("survey.dat", "mnl", project_, engine_, bounds, 100, 300);
    writeBytes(dir_->filePath("Quillbrook.ini"), settings);

    startAndShow(*form_);
    const Placement placed = settledPlacement(*form_);
    QCOMPARE(placed.frame.topLeft(), bounds.topLeft());
    QCOMPARE(placed.client.size(), bounds.size());
    // A real frame: a title bar above the client area and edges around it.
    QVERIFY2(placed.client.top() > placed.frame.top(), "the window has no title bar");
    QVERIFY(placed.frame.contains(placed.client));

    // Closed where it stands, the same four values come back: no drift.
    QVERIFY(form_->close());
    QCOMPARE(readBytes(dir_->filePath("Quillbrook.ini")), settings);

    // And the next start puts it in the same place.
    Init = TInit();
    TForm1 next;
    answerDialogsOf(next);
    Form1 = &next;
    startAndShow(next);
    QCOMPARE(settledPlacement(next), placed);
    QVERIFY(next.close());
    Form1 = form_.get();
    QCOMPARE(readBytes(dir_->filePath("Quillbrook.ini")), settings);
}

void TestWindowFrame::windowIsKeptOnTheScreenFrameIncluded_data()
{
    QTest::addColumn<QByteArray>("stored"); // Left, Top, Width, Height; empty: no settings
    QTest::newRow("first start: the screen's size less 2") << QByteArray();
    QTest::newRow("top and height at the integer's end") << QByteArray("1,2147483647,700,2147483647");
    QTest::newRow("closed at the screen's full size") << QByteArray("0,0,@W@,@H@");
    QTest::newRow("off the screen to the left") << QByteArray("-5000,40,700,500");
}

// Whatever the settings say, the frame, title bar included, stays inside
// the screen's free area, and the client area is as large as that allows.
void TestWindowFrame::windowIsKeptOnTheScreenFrameIncluded()
{
    QFETCH(QByteArray, stored);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    stored.replace("@W@", QByteArray::number(available.width()));
    stored.replace("@H@", QByteArray::number(available.height()));
    if (!stored.isEmpty()) {
        const QList<QByteArray> values = stored.split(',');
        writeBytes(dir_->filePath("Quillbrook.ini"),
                   "[Project]\r\nDataName=survey.dat\r\nProjectName=mnl\r\n\r\n[General]\r\nPath="
                       + project_.toUtf8() + "\r\nBiogemePath=" + engine_.toUtf8() + "\r\nLeft="
                       + values[0] + "\r\nTop=" + values[1] + "\r\nWidth=" + values[2]
                       + "\r\nHeight=" + values[3] + "\r\n");
    }

    startAndShow(*form_);
    const Placement placed = settledPlacement(*form_);
    QVERIFY2(available.contains(placed.frame),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                            .arg(placed.frame.x())
                            .arg(placed.frame.y())
                            .arg(placed.frame.width())
                            .arg(placed.frame.height())));
    QVERIFY(placed.client.top() > placed.frame.top());
    if (stored.isEmpty() || stored.startsWith("0,0"))
        QCOMPARE(placed.frame.size(), available.size());
}

void TestWindowFrame::movedWindowWritesItsFramesCorner()
{
    const QRect bounds(40, 30, 700, 500);
    writeBytes(dir_->filePath("Quillbrook.ini"),
               settingsText("survey.dat", "mnl", project_, engine_, bounds, 100, 300));
    startAndShow(*form_);
    const Placement before = settledPlacement(*form_);

    x_.moveFrame(form_->winId(), QPoint(210, 160));
    QVERIFY(QTest::qWaitFor([&] { return x_.placement(form_->winId()).frame != before.frame; }, 10000));
    const Placement moved = settledPlacement(*form_);
    QCOMPARE(moved.client.size(), bounds.size());

    QVERIFY(form_->close());
    QCOMPARE(readBytes(dir_->filePath("Quillbrook.ini")),
             settingsText("survey.dat", "mnl", project_, engine_,
                          QRect(moved.frame.topLeft(), moved.client.size()), 100, 300));
}

// Qt asks at its start how the window manager frames windows, so the
// window manager has to be up before the application object is made.
int main(int argc, char *argv[])
{
    {
        const XServer x;
        if (!x.isOpen()) {
            std::fputs("tst_windowframe: cannot open the X display; run it through "
                       "tests/on-framed-display.sh\n", stderr);
            return EXIT_FAILURE;
        }
        QElapsedTimer waited;
        waited.start();
        while (!x.hasWindowManager()) {
            if (waited.elapsed() > 20000) {
                std::fputs("tst_windowframe: no window manager came up on the display\n", stderr);
                return EXIT_FAILURE;
            }
            QThread::msleep(50);
        }
    }
    QApplication application(argc, argv);
    TestWindowFrame test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowframe.moc"
